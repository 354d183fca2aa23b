/*
 * Holds a fax as a list of pages with its send parameters, and loads and saves it as an image file
 * with a sidecar. Opening and constructing both start from OnNewDocument, so nothing of an earlier
 * fax remains. Both save commands go through SaveTo and differ only in the path they pass.
 */
#include "PageListDocument.h"

#include "viewer/core/FaxPage.h"
#include "viewer/core/PageHost.h"

#include "platform/text/Utf16Field.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QSaveFile>

#include <memory>

using namespace FaxHeaderField;

CPageListDocument::CPageListDocument(IPageHost *host, const QString &programFolder)
    : m_pHost(host)
    , m_strProgramFolder(programFolder)
    , m_pages(host)
{
    // Reads the options path from the host, which therefore must not be null.
    OnNewDocument();
}

void CPageListDocument::OnNewDocument()
{
    m_pages.RemoveAll();
    m_strPath.clear();
    m_params = CFaxSendParams();
    CFaxSendParams::LoadDefaults(&m_params.m_header, m_pHost->OptionsPath());
    m_viewed = CViewedFax();
}

bool CPageListDocument::OnOpenDocument(const QString &path)
{
    OnNewDocument();
    // A failed load drops any pages already read and leaves the empty new document with no path.
    if (m_pages.LoadImgFile(path) <= 0 || m_pages.GetCount() == 0) {
        m_pages.RemoveAll();
        return false;
    }
    m_strPath = path;
    CFaxSendParams sidecar;
    // Without a readable sidecar the default parameters stay and the viewed fax's identifiers
    // remain 0.
    if (sidecar.Load(path)) {
        m_params = sidecar;
        const FAX_HEADER &h = m_params.m_header;
        m_viewed.m_dwTaskId = DWORD(CFaxSendParams::Int(h, TaskId));
        m_viewed.m_dwServerId = DWORD(CFaxSendParams::Int(h, ServerId));
        m_viewed.m_strSenderName = ReadUtf16Field(h.bytes + Sender, ShortText);
        m_viewed.m_strSenderNumber = ReadUtf16Field(h.bytes + Cid, ShortText);
    }
    // The added slash lets files directly in the public folder match the prefix too; files in its
    // subfolders also match.
    const QString folder = QFileInfo(path).absolutePath() + u'/';
    if (folder.startsWith(m_strProgramFolder + QStringLiteral("FaxFiles/Public/")))
        m_viewed.m_strBox = QStringLiteral("public");
    return true;
}

QString CPageListDocument::GetTitle() const
{
    return m_strPath.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_strPath).fileName();
}

QString CPageListDocument::NewTempPath() const
{
    const QString folder = m_strProgramFolder + QStringLiteral("FaxFiles/Temp/");
    if (!QDir().mkpath(folder))
        return {};
    // Numbers are padded to eight digits, so 42 gives "FAX00000042.tif". After 100 names already
    // in use the path is empty, which SaveTo answers with false.
    for (int tries = 0; tries < 100; ++tries) {
        const QString path
            = folder
              + QStringLiteral("FAX%1.tif")
                    .arg(QRandomGenerator::global()->bounded(100000000), 8, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(path))
            return path;
    }
    return {};
}

bool CPageListDocument::SaveTo(const QString &path)
{
    if (path.isEmpty())
        return false;
    // QSaveFile replaces the target only on commit, so a failed write leaves the earlier file as
    // it was. The path is taken over only after that, and the sidecar is written last with the
    // page count.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const int quality = CFaxSendParams::Int(m_params.m_header, FaxQuality);
    if (!m_pages.SaveTiff(file, quality) || !file.commit())
        return false;
    m_strPath = path;
    return m_params.Save(path, m_pages.GetCount());
}

bool CPageListDocument::Save()
{
    return SaveTo(m_strPath.isEmpty() ? NewTempPath() : m_strPath);
}

bool CPageListDocument::SaveAsNewTemp()
{
    return SaveTo(NewTempPath());
}

// Does not notify the views; the scanner does that after a successful call.
bool CPageListDocument::AddImage(const QImage &image)
{
    auto page = std::make_unique<CFaxPage>(m_pHost);
    if (!page->AddImg(image))
        return false;
    m_pages.AddTail(std::move(page));
    return true;
}

bool CPageListDocument::AppendPrintedFile(const QString &path)
{
    if (m_pages.LoadImgFile(path) <= 0)
        return false;
    UpdateAllViews(HINT_ALL);
    return true;
}

void CPageListDocument::UpdateAllViews(LPARAM hint)
{
    ++m_nUpdates;
    if (m_onUpdate)
        m_onUpdate(hint);
}
