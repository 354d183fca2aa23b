#pragma once

#include "platform/base/WinTypes.h"

#include <QByteArray>
#include <QString>

#include <climits>

#include <memory>
#include <vector>

class CFaxPage;
struct CFileQuestions;
class CxImage;
class IPageHost;
class QIODevice;

// The pages of a fax, in order, owned. Loads any picture file (and the encrypted ".fax" files
// of the fax boxes) into fax pages, writes them as one multi-page CCITT G4 TIFF, and stamps
// pictures onto them, as a perforation seal across all pages at an edge.
class CFaxPageList
{
public:
    static constexpr UINT IDS_MESSAGE_CAPTION = 20010;
    static constexpr UINT IDS_CONVERTING_PAGE = 51456;
    static constexpr UINT IDS_NEED_LOGIN = 51457;
    static constexpr UINT IDS_DATA_ERROR = 51460;
    static constexpr UINT IDS_FILE_UNREADABLE = 101600;
    // StampImage's placement: only tell whether the stamp would become a seal.
    static constexpr DWORD STAMP_TRIAL = 0x400;
    static constexpr int QUALITY_STANDARD = 1;
    static constexpr int QUALITY_FINE = 2;

    explicit CFaxPageList(IPageHost *host);
    ~CFaxPageList();
    CFaxPageList(const CFaxPageList &) = delete;
    CFaxPageList &operator=(const CFaxPageList &) = delete;

    // Appends every page of a picture file; the file's size in bytes, 0 when nothing was
    // loaded. A ".fax" file is decrypted in memory with the key of its box, and only while
    // somebody is logged in. With firstPages, only that many pages are made at once and the
    // others wait for LoadPending (so that the first page shows before a long fax is
    // converted); printed content is always converted whole. Anything that adds pages or
    // writes them loads the waiting pages first.
    qint64 LoadImgFile(const QString &path, int firstPages = INT_MAX);
    // Makes up to `count` of the waiting pages; how many were made.
    int LoadPending(int count = INT_MAX);
    bool HasPending() const { return m_pending != nullptr; }
    // The pages made and those still waiting.
    int ExpectedCount() const;
    // All pages, flattened, as one multi-page fax TIFF: CCITT G4, 204 dpi across and 98
    // (QUALITY_STANDARD) or 196 (any other quality) down, every page upright. The pages in the
    // list are flattened but otherwise stay as they are.
    BOOL SaveTiff(QIODevice &out, int quality);

    int GetCount() const { return int(m_pages.size()); }
    CFaxPage *GetPage(int index) const;
    CFaxPage *GetHead() const { return GetPage(0); }
    CFaxPage *GetTail() const { return GetPage(GetCount() - 1); }
    int IndexOf(const CFaxPage *page) const;
    void AddTail(std::unique_ptr<CFaxPage> page);
    void RemoveAll();
    // Frees the page at the index; nothing for an index out of range.
    void RemoveAt(int index);
    // Exchanges two pages; nothing when either is missing.
    void SwapPages(int i, int j);
    // Puts the lower part of a page, from row y, right after it. FALSE when the page is not
    // in the list or y does not fall inside it.
    BOOL SplitPage(CFaxPage *page, int y);

    // Stamps a picture centred on page point (x, y) of a page. Near an edge of a fax of more
    // than one page it becomes a perforation seal: cut into one strip per page, strip i on
    // page i against that edge. With STAMP_TRIAL nothing is drawn and the result is the page
    // count for a seal, else 1. 0 when the page or the stamp is missing.
    int StampImage(int pageIndex, int x, int y, const CxImage &stamp, DWORD placement);

private:
    bool ReadFaxFile(const QString &path, QByteArray *plain);

    // The frames of the last file loaded that are not pages yet.
    struct Pending
    {
        QByteArray bytes;
        DWORD format = 0;
        int next = 0;
        int frames = 0;
        bool printed = false;
        // The questions the file's frames asked already.
        std::shared_ptr<CFileQuestions> asked;
        // Where the next frame goes; -1: at the end.
        int at = -1;
        quint64 serial = 0;
    };

    IPageHost *m_pHost;
    std::vector<std::unique_ptr<CFaxPage>> m_pages;
    std::unique_ptr<Pending> m_pending;
    // Tell a load that the user was asked meanwhile whether its record is still the one
    // waiting (serial) and whether the list was emptied (generation).
    quint64 m_serial = 0;
    quint64 m_generation = 0;
};
