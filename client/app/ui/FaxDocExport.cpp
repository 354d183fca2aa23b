/*
 * Gives export, printing and mail forwarding one way to the open fax: opening goes through the
 * launcher, while page counts, images and files come from the document. Document and launcher are
 * held by reference and must outlive this object. Copies for mail go to one folder per account,
 * which SaveAsTif prepares before each copy and RemoveMailCopies deletes whole.
 */
#include "FaxDocExport.h"

#include "client/app/doc/FaxDoc.h"
#include "client/app/view/FaxListLauncher.h"
#include "client/store/FaxRecord.h"
#include "common/LogFile.h"
#include "platform/kernel/OwnerOnly.h"

#include <QDir>

CFaxDocExport::CFaxDocExport(CFaxDoc &doc,
                             IFaxListLauncher &launcher,
                             const QString &programFolder,
                             const QString &userName)
    : m_doc(doc)
    , m_launcher(launcher)
    , m_programFolder(programFolder)
    , m_userName(userName)
{}

void CFaxDocExport::OpenFax(CFaxRecord *record)
{
    if (record)
        m_launcher.OpenFaxInFrame(record);
}

int CFaxDocExport::PageCount() const
{
    return m_doc.GetPageCount();
}

int CFaxDocExport::CurrentPage() const
{
    // An empty document gives 0, and so may the first page of a filled one, so PageCount tells the
    // two apart.
    return m_doc.GetPageCount() > 0 ? m_doc.GetPageIndex() : 0;
}

bool CFaxDocExport::ExportPages(const QString &path)
{
    return m_doc.GetPageCount() > 0 && m_doc.ExportPages(path);
}

bool CFaxDocExport::PageImage(int index, QImage *image, double *dpiX, double *dpiY)
{
    const CxImage *page = m_doc.GetPage(index);
    if (!page || !page->IsValid())
        return false;
    // Each output may be null; after a false return none of them has been written.
    if (image)
        *image = page->GetImage();
    if (dpiX)
        *dpiX = page->GetXDPI();
    if (dpiY)
        *dpiY = page->GetYDPI();
    return true;
}

QString CFaxDocExport::SaveAsTif(const CFaxRecord &record)
{
    // A name that would leave the fax folder is never read.
    if (SafeFaxFileName(record.m_FileName).isEmpty())
        return QString();
    const QString folder = MailFolder();
    // The folder must exist and be limited to its owner before a decrypted page is written into
    // it; if either step fails, no copy is made and the result is empty.
    if (!MakeOwnerOnlyFolder(folder) || !RestrictToOwner(folder))
        return QString();
    return m_doc.SaveAsTif(record.GetFilePath(m_programFolder, m_userName), folder);
}

QString CFaxDocExport::MailFolder() const
{
    // No separator is put in after the program folder: "C:/Fax/" and "user1" give
    // "C:/Fax/FaxFiles/user1/Mail/".
    return m_programFolder + QStringLiteral("FaxFiles/") + m_userName + QStringLiteral("/Mail/");
}

void CFaxDocExport::RemoveMailCopies()
{
    QDir folder(MailFolder());
    if (folder.exists() && !folder.removeRecursively())
        WriteLog(nullptr, u"Mail copies not removed from %s\r\n", folder.path());
}
