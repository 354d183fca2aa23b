#pragma once

#include "PrintPage.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// One print job: its pages in the order added, written out as one multi-page G4 fax TIFF.
class CPrintDoc
{
public:
    // Takes the page and makes it the fax page Encode writes (turned upright, 204 x 196 dpi,
    // black and white), coded at once: a job's pages are coded as they come in, not all at
    // its end.
    void AddPage(std::unique_ptr<CPrintPage> page);
    int PageCount() const { return int(m_pages.size()); }

    // Encodes every page as a fax page (G4, 204 dpi across, 98-dpi pages doubled to 196) into
    // one TIFF. False without pages or when a page cannot be encoded.
    bool Encode(QByteArray *tiff);
    // Encode() into `path`, replacing the file in one step. The path must be absolute, and an
    // existing file there must be a plain file of this account: the path may come from a
    // shared block, and the job must never delete or replace what belongs to someone else.
    // Missing folders are made (owner-only). False with errno set on failure.
    bool SaveToFile(const QString &path);

private:
    std::vector<std::unique_ptr<CPrintPage>> m_pages;
    std::vector<QByteArray> m_strips; // each page's G4 strip; empty: coded while writing
};
