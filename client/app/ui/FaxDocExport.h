#pragma once

#include "client/app/commands/FaxTiffExporter.h"
#include "client/app/export/ExportDocument.h"

class CFaxDoc;
class IFaxListLauncher;

// The fax pane's document as the export, printing and the mail forward reach it: a fax opens
// in the pane through the lists' launcher, and its pages come from the document.
class CFaxDocExport : public IExportDocument, public IFaxTiffExporter
{
public:
    // programFolder ends in '/'; userName is the account whose fax folder the records name.
    CFaxDocExport(CFaxDoc &doc,
                  IFaxListLauncher &launcher,
                  const QString &programFolder,
                  const QString &userName);

    // IExportDocument
    void OpenFax(CFaxRecord *record) override;
    int PageCount() const override;
    int CurrentPage() const override;
    bool ExportPages(const QString &path) override;
    bool PageImage(int index, QImage *image, double *dpiX, double *dpiY) override;

    // IFaxTiffExporter: the decrypted copy in the account's mail folder, never beside the
    // encrypted faxes.
    QString SaveAsTif(const CFaxRecord &record) override;

    // Where copies for the mail program wait ("FaxFiles/<account>/Mail/", owner-only). The
    // mail program reads them after the forward returns, while the user writes the message,
    // so they stay until the client's next start, which removes them.
    QString MailFolder() const;
    void RemoveMailCopies();

private:
    CFaxDoc &m_doc;
    IFaxListLauncher &m_launcher;
    QString m_programFolder;
    QString m_userName;
};
