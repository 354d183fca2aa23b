#pragma once

#include "viewer/frame/FrameDocument.h"

#include "viewer/core/FaxPage.h"
#include "viewer/core/FaxPageList.h"
#include "viewer/core/FaxSendParams.h"

#include <QString>

#include <functional>

class IPageHost;

// A document of the frame over the page list: a fax file's pages, its sidecar's send
// parameters, saved as a fax TIFF with its sidecar. New faxes, replies and forwards are saved
// under "FaxFiles/Temp/FAX<8 digits>.tif" of the program folder.
class CPageListDocument : public IFrameDocument
{
public:
    CPageListDocument(IPageHost *host, const QString &programFolder);

    // A new, empty fax with the default send parameters.
    void OnNewDocument();
    // The pages of the file and its sidecar (defaults when it has none). False when the file
    // gives no page.
    bool OnOpenDocument(const QString &path);

    int GetPageCount() const override { return m_pages.GetCount(); }
    QString GetPathName() const override { return m_strPath; }
    QString GetTitle() const override;
    CFaxSendParams &SendParams() override { return m_params; }
    const CViewedFax &ViewedFax() const override { return m_viewed; }
    bool Save() override;
    bool SaveAsNewTemp() override;
    bool AddImage(const QImage &image) override;
    bool AppendPrintedFile(const QString &path) override;
    void OnInsertSignature() override {}
    void UpdateAllViews(LPARAM hint) override;

    CFaxPageList &Pages() { return m_pages; }
    // How many times the views were told of a change.
    int Updates() const { return m_nUpdates; }
    // The views: told of every change with its hint.
    std::function<void(LPARAM hint)> m_onUpdate;
    // A free name in the temporary folder (made when missing); empty when it cannot be made.
    QString NewTempPath() const;

private:
    bool SaveTo(const QString &path);

    IPageHost *m_pHost;
    QString m_strProgramFolder;
    QString m_strPath;
    CFaxPageList m_pages;
    CFaxSendParams m_params;
    CViewedFax m_viewed;
    int m_nUpdates = 0;
};
