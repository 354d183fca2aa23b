/*
 * Holds one fax as a list of pages with its send parameters, and carries out the viewer's commands
 * on it. Opening fills the list, reads the sidecar and passes title, status texts and mode to the
 * host; commands then change the list or the current page and tell the observers with a hint. The
 * current page is kept both as an index and as a pointer, which have to agree, so commands that
 * shift pages go through setCurrent. Pages of an opened file may still be pending, so saving and
 * moving forward load them first.
 */
#include "viewer/doc/LintrelDoc.h"

#include "viewer/doc/DocHost.h"
#include "viewer/doc/DocObserver.h"

#include "viewer/core/FaxPage.h"
#include "viewer/core/ImageObject.h"
#include "viewer/core/PageHost.h"
#include "viewer/core/TextObject.h"
#include "viewer/core/ViewerCommandLine.h"

#include "common/LogFile.h"
#include "platform/image/ImageFormat.h"
#include "platform/image/xImage.h"
#include "platform/kernel/ChildProcess.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/text/Utf16Field.h"
#include "platform/text/WFormat.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "printing/handoff/HandOffList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <climits>

namespace F = FaxHeaderField;

namespace {

uint32_t Pid()
{
    return uint32_t(QCoreApplication::applicationPid());
}

// The text after the last '.' of the file name; empty without one.
QString Extension(const QString &path)
{
    // Only the file name is searched, so a dot in a folder name does not count: "/a.b/fax" gives
    // an empty text, "/a.b/fax.v2.TIF" gives "TIF" with its case kept. "fax." gives an empty text
    // too.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString Field(const FAX_HEADER &header, size_t offset, size_t bytes)
{
    return ReadUtf16Field(header.bytes + offset, bytes);
}

// A SYSTEMTIME of the record in the locale's short date and time; empty for no valid date.
QString FormatSystemTime(const FAX_HEADER &header, size_t offset)
{
    const unsigned char *p = header.bytes + offset;
    // A SYSTEMTIME is a row of little-endian 16-bit words: year, month, day of week, day, hour,
    // minute, second, milliseconds. The day of week at offset 4 is skipped, which is why the day
    // is read at offset 6.
    const QDate date(ReadLE16(p), ReadLE16(p + 2), ReadLE16(p + 6));
    const QTime time(ReadLE16(p + 8), ReadLE16(p + 10), ReadLE16(p + 12));
    if (!date.isValid())
        return QString();
    // A valid date with an invalid time is still shown, as midnight of that day.
    return QLocale().toString(QDateTime(date, time.isValid() ? time : QTime(0, 0)),
                              QLocale::ShortFormat);
}

void ShowSaveFailed(HWND owner)
{
    MessageBox(owner,
               LoadString(CLintrelDoc::IDS_SAVE_FAILED),
               LoadString(CLintrelDoc::IDS_MESSAGE_CAPTION),
               MB_OK | MB_ICONERROR);
}

// The comparison is exact, so the caller has to pass the extension lower-cased; PictureFormat
// needs the same.
bool IsTiffExtension(const QString &lower)
{
    return lower == u"fax" || lower == u"tif" || lower == u"tiff";
}

// The picture formats a fax or a page may be saved as, besides TIFF.
DWORD PictureFormat(const QString &lower)
{
    if (lower == u"png")
        return CXIMAGE_FORMAT_PNG;
    if (lower == u"jpg" || lower == u"jpeg")
        return CXIMAGE_FORMAT_JPG;
    if (lower == u"gif")
        return CXIMAGE_FORMAT_GIF;
    if (lower == u"bmp")
        return CXIMAGE_FORMAT_BMP;
    // TIFF and PDF end here as well, so callers have to deal with those before or instead of
    // asking for a picture format.
    return CXIMAGE_FORMAT_UNKNOWN;
}

// The sidecar's path is derived from the fax's own. A file that does not exist is no error:
// QFile::remove just returns false, which is ignored.
void RemoveWithSidecar(const QString &path)
{
    QFile::remove(path);
    QFile::remove(CFaxSendParams::SidecarPath(path));
}

} // namespace

CLintrelDoc::CLintrelDoc(IDocHost &host)
    : m_host(host)
    , m_pageList(host.PageHost())
{}

CLintrelDoc::~CLintrelDoc()
{
    deleteTemporaryFiles();
}

// Goes by the path the document holds last, not the one it was first opened with. DoFileSave moves
// that path to a copy in the Temp folder, so such a copy is removed here with its sidecar. A fax
// opened from elsewhere stays, unless it is a list file.
void CLintrelDoc::deleteTemporaryFiles()
{
    if (m_strPathName.isEmpty())
        return;
    if (Extension(m_strPathName).compare(u"lst", Qt::CaseInsensitive) == 0) {
        QFile::remove(m_strPathName);
        return;
    }
    // Our own plain copies (forward, reply, send) are "FaxFiles/Temp/FAX<tick>.tif". File
    // names are case-sensitive here: the prefix is compared exactly, never lower-cased.
    if (m_strPathName.startsWith(TempFolder() + QStringLiteral("FAX")))
        RemoveWithSidecar(m_strPathName);
}

QString CLintrelDoc::TempFolder() const
{
    return m_host.ProgramFolder() + QStringLiteral("FaxFiles/Temp/");
}

void CLintrelDoc::AddObserver(IDocObserver *observer)
{
    // Null and an observer already in the list are ignored, so one RemoveObserver is enough and no
    // observer is told twice of one change.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CLintrelDoc::RemoveObserver(IDocObserver *observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

void CLintrelDoc::UpdateAllViews(IDocObserver *sender, int hint)
{
    // A view may leave while it is told (closing its editor): walk a copy.
    const std::vector<IDocObserver *> observers = m_observers;
    // Each observer is looked up again in the live list just before its call, because an earlier
    // call may have removed it and its pointer may be dead by then. One that joins during the walk
    // is told from the next update on.
    for (IDocObserver *observer : observers)
        if (observer != sender
            && std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->OnUpdate(this, hint);
}

void CLintrelDoc::SetPathName(const QString &path)
{
    m_strPathName = path;
    // A new path means that the document and the file agree. OnSaveDocument does not come through
    // here, so saving under another name leaves both the path and the modified flag as they were.
    m_bModified = false;
}

// Keeps the index and the pointer in step. It tells nobody: callers send the hint and refresh the
// page indicator themselves, once the list is in its final state.
void CLintrelDoc::setCurrent(int index)
{
    m_nPageIndex = index;
    m_pCurPage = m_pageList.GetPage(index);
}

BOOL CLintrelDoc::OnNewDocument()
{
    WriteLog(nullptr, u"[0x%08X] Lintrel OnNewDocument+++\r\n", Pid());
    CFaxSendParams::LoadDefaults(&m_params.m_header, m_host.PageHost()->OptionsPath());
    // Named as a fax opened without its sidecar is.
    m_strTitle = LoadString(IDS_NEW_FAX);
    m_host.SetTitle(m_strTitle);
    m_host.SetMode(QString());
    m_nPageIndex = 0;
    m_pCurPage = nullptr;
    UpdateAllViews(nullptr, HINT_ALL);
    WriteLog(nullptr, u"[0x%08X] Lintrel OnNewDocument---\r\n", Pid());
    return TRUE;
}

BOOL CLintrelDoc::OnOpenDocument(const QString &path)
{
    const QString ext = Extension(path);
    if (ext.isEmpty())
        return FALSE;
    const QString lower = ext.toLower();
    WriteLog(nullptr, u"[0x%08X] OnOpenDocument+++\r\n", Pid());
    WriteLog(nullptr, u"[0x%08X] ext = %s\r\n", Pid(), ext);
    WriteLog(nullptr, u"[0x%08X] filename = %s\r\n", Pid(), path);
    // From here the earlier pages are gone, even if the open fails. The pointer is cleared with
    // them so that it does not outlive its page.
    m_pageList.RemoveAll();
    m_pCurPage = nullptr;
    m_nPageIndex = 0;

    qint64 bytes = 0;
    if (lower == u"lst") {
        QStringList files;
        if (ReadListFile(path, &files))
            for (const QString &file : files)
                bytes += m_pageList.LoadImgFile(file);
    } else if (m_host.ViewerMode() == VIEWER_MODE_TRANSREPORT) {
        // At least 1, so that a report that could be drawn passes the size test below even when
        // the reported fax is empty or missing.
        if (buildTransReport(path))
            bytes = std::max<qint64>(1, QFileInfo(path).size());
    } else {
        // The first page at once; the frame has the others made once it is shown.
        bytes = m_pageList.LoadImgFile(path, 1);
    }
    if (m_pageList.GetCount() == 0 || bytes <= 0) {
        m_pageList.RemoveAll();
        return FALSE;
    }
    SetPathName(path);
    setCurrent(0);
    // Whole kilobytes, rounded down: 1536 bytes show as "1KB", 1000 bytes as "0KB". The cap keeps
    // the value within the int that %d takes.
    m_host.SetStatusText(4, wformat(u"%dKB", int(std::min<qint64>(bytes / 1024, INT_MAX))));

    // Cleared before the sidecar is read, so that a file without one does not show the task and
    // sender of the fax opened before it.
    m_nTaskId = 0;
    m_dwServerId = 0;
    m_strInfoText.clear();
    m_strReplyAddress.clear();
    m_strSenderName.clear();
    m_strSenderNumber.clear();
    m_strBoxName.clear();
    // A sidecar write that was killed half-way left its temporary file beside the fax.
    RemoveOwnerOnlyLeftovers(QFileInfo(path).absolutePath(), QStringLiteral(".ffd"));
    // The extension is tested first, so a list or a picture file is never looked up for a sidecar
    // and takes the branch of a new fax below.
    const bool haveSidecar = (lower == u"fax" || lower == u"tif") && m_params.Load(path);
    if (haveSidecar) {
        const FAX_HEADER &h = m_params.m_header;
        m_strSenderName = Field(h, F::Sender, F::ShortText);
        m_strSenderNumber = Field(h, F::Cid, F::ShortText);
        m_strInfoText = wformat(u"from %s to %s %s",
                                m_strSenderName,
                                Field(h, F::Receiver, F::ShortText),
                                FormatSystemTime(h, F::DateTime));
        // With the name "Lab" and the number "555" the address is "Lab <555>;", with the name
        // alone "Lab;". Without either it stays empty.
        if (!m_strSenderNumber.isEmpty())
            m_strReplyAddress = wformat(u"%s <%s>;", m_strSenderName, m_strSenderNumber);
        else if (!m_strSenderName.isEmpty())
            m_strReplyAddress = wformat(u"%s;", m_strSenderName);
        m_nTaskId = CFaxSendParams::Int(h, F::TaskId);
        m_dwServerId = DWORD(CFaxSendParams::Int(h, F::ServerId));
        m_host.SetStatusText(1,
                             wformat(QCoreApplication::translate("CLintrelDoc", "Task:%d"),
                                     m_nTaskId));
        m_host.SetStatusText(2,
                             wformat(QCoreApplication::translate("CLintrelDoc", "Server:%08X"),
                                     m_dwServerId));
        // Outside the public folder the box is named by the folder the file lies in:
        // ".../FaxFiles/box7/a.fax" gives "box7".
        m_strBoxName = path.contains(QStringLiteral("/FaxFiles/Public/"))
                           ? QStringLiteral("public")
                           : QFileInfo(path).dir().dirName();
        UINT title = IDS_NEW_FAX;
        switch (m_host.ViewerMode()) {
        case VIEWER_MODE_VIEW:
            title = IDS_VIEW_FAX;
            break;
        case VIEWER_MODE_FORWARD:
            title = IDS_FORWARD_FAX;
            break;
        case VIEWER_MODE_REPLY:
            title = IDS_REPLY_FAX;
            break;
        case VIEWER_MODE_EDIT:
            title = IDS_EDIT_FAX;
            break;
        case VIEWER_MODE_SEND:
            title = IDS_SEND_FAX;
            break;
        case VIEWER_MODE_TRANSREPORT:
            title = IDS_REPORT_TITLE;
            break;
        default:
            break;
        }
        m_strTitle = LoadString(title);
        // A reply goes back to the sender, so the recipient text that came with the fax is
        // replaced before SetMode hands it to the frame.
        if (m_host.ViewerMode() == VIEWER_MODE_REPLY)
            m_params.m_strNote = m_strReplyAddress;
    } else {
        // Load may have failed after a previous fax filled the record, so it is blanked here. The
        // mode is changed as well, and before SetMode, since the frame sets itself up by it.
        m_params.m_header = FAX_HEADER{};
        m_params.m_strNote.clear();
        m_strTitle = LoadString(IDS_NEW_FAX);
        m_host.SetViewerMode(VIEWER_MODE_SEND);
    }

    FAX_HEADER &h = m_params.m_header;
    CFaxSendParams::LoadDefaults(&h, m_host.PageHost()->OptionsPath());
    // The list was found not to be empty and setCurrent(0) has run, so there is a current page.
    // The quality is only lowered, never raised: a setting of 1 with a page of 0 becomes 0, while
    // a setting of 0 with a page of 1 stays 0.
    const int resolution = m_pCurPage->GetFaxResolution();
    if (resolution < CFaxSendParams::Int(h, F::FaxQuality))
        CFaxSendParams::SetInt(&h, F::FaxQuality, resolution);

    m_host.SetMode(m_params.m_strNote);
    m_host.SetTitle(m_strTitle);
    UpdatePageIndicator();
    WriteLog(nullptr, u"[0x%08X] OnOpenDocument---\r\n", Pid());
    return TRUE;
}

BOOL CLintrelDoc::ReadListFile(const QString &path, QStringList *files)
{
    QFile file(path);
    // The size is tested before readAll, so an oversized file is not taken into memory. On failure
    // the caller's list is left as it is, which for OnOpenDocument means no pages and a failed
    // open.
    if (!file.open(QIODevice::ReadOnly) || file.size() > CHandOffList::MaxFileSize)
        return FALSE;
    // The print-through program's format, read as it reads its own lists.
    *files = CHandOffList::Parse(file.readAll()).documents;
    return TRUE;
}

void CLintrelDoc::PlaceReportTexts(CFaxPage *page, const FAX_HEADER &h, bool haveRecord) const
{
    // The labels are loaded as IDS_REPORT_TIME plus 0 to 8, so these nine string ids have to stay
    // consecutive and in the order of the values filled in below.
    const int labelCount = 9;
    int widest = 0;
    std::vector<CTextObject *> labels;
    for (int i = 0; i < labelCount; ++i) {
        auto label = std::make_unique<CTextObject>(page);
        label->m_strText = LoadString(IDS_REPORT_TIME + UINT(i));
        label->m_nSize = 12;
        label->PlaceAt(kReportLabelX, kReportFirstY + i * kReportStepY);
        // The widest label sets where the column of values begins, so the values line up whatever
        // length the loaded texts have.
        widest = std::max(widest, label->GetRect().width());
        labels.push_back(label.get());
        page->AddObject(std::move(label));
    }
    auto title = std::make_unique<CTextObject>(page);
    title->m_strText = LoadString(IDS_REPORT_TITLE);
    title->m_nSize = 16;
    title->m_font.setWeight(QFont::Bold);
    // The width is needed for centring, so the rectangle is worked out before the title is placed.
    // On a page 1000 wide a title of 200 would start at (1000 - 200) / 2 = 400.
    title->CalcRect();
    title->PlaceAt((CFaxPage::kFaxWidth - title->GetRect().width()) / 2, kReportTitleY);
    page->AddObject(std::move(title));

    // Starts as nine empty texts. Without a record only the first one, the current time, is
    // filled, and the loop at the end skips the empty ones while their labels stay.
    QStringList values(labelCount);
    values[0] = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    if (haveRecord) {
        values[1] = wformat(u"Orvane [%08X]", DWORD(CFaxSendParams::Int(h, F::ServerId)));
        values[2] = wformat(u"%d", CFaxSendParams::Int(h, F::TaskId));
        values[3] = FormatSystemTime(h, F::DateTime);
        values[4] = Field(h, F::Receiver, F::ShortText);
        values[5] = Field(h, F::Phone, F::ShortText);
        values[6] = wformat(LoadString(IDS_REPORT_SECONDS), CFaxSendParams::Int(h, F::SpendTime));
        values[7] = wformat(LoadString(IDS_REPORT_PAGES),
                            CFaxSendParams::Int(h, F::PageSended),
                            CFaxSendParams::Int(h, F::PageTotal));
        // Status 2 is shown as success; with any other status the record's own issue text is
        // shown, and nothing if that is empty.
        values[8] = CFaxSendParams::Int(h, F::Status) == 2 ? LoadString(IDS_REPORT_SUCCESS)
                                                           : Field(h, F::Issue, F::IssueText);
    }
    for (int i = 0; i < labelCount; ++i) {
        if (values[i].isEmpty())
            continue;
        auto value = std::make_unique<CTextObject>(page);
        value->m_strText = values[i];
        value->m_nSize = 12;
        value->PlaceAt(widest + kReportValueGap, kReportFirstY + i * kReportStepY);
        page->AddObject(std::move(value));
    }
}

// Puts the report together on the first page of m_pageList: the template or a blank sheet, then
// the texts, then a small picture of the fax. It fails only when there is no sheet to draw on; a
// fax without a record or a readable page still gets its report.
bool CLintrelDoc::buildTransReport(const QString &faxPath)
{
    const QString templatePath = m_host.InstallFolder()
                                 + QStringLiteral("Templates/TransReport.tif");
    if (m_pageList.LoadImgFile(templatePath) <= 0 || m_pageList.GetCount() == 0) {
        // Without its template the report is drawn on a blank fine page.
        m_pageList.RemoveAll();
        auto blank = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
        QImage white(CFaxPage::kFaxWidth, CImageObject::kPageHeight, QImage::Format_Mono);
        // The two palette entries decide what the bits mean: index 0 is white, so filling with 0
        // gives an empty sheet.
        white.setColor(0, qRgb(255, 255, 255));
        white.setColor(1, qRgb(0, 0, 0));
        white.fill(0);
        if (!blank->CreateFromHANDLE(white))
            return false;
        blank->SetXDPI(CFaxPage::kFaxXDpi);
        blank->SetYDPI(CFaxPage::kFineDpi);
        m_pageList.AddTail(std::make_unique<CFaxPage>(m_host.PageHost(), std::move(blank)));
    }
    // The report is a single page, so further pages of the template are dropped, from the end.
    while (m_pageList.GetCount() > 1)
        m_pageList.RemoveAt(m_pageList.GetCount() - 1);
    CFaxPage *report = m_pageList.GetHead();
    if (!report)
        return false;

    // A record of its own, so that building the report does not touch m_params, which
    // OnOpenDocument loads afterwards.
    CFaxSendParams reported;
    const bool haveRecord = reported.Load(faxPath);
    PlaceReportTexts(report, reported.m_header, haveRecord);

    // The reported fax's first page, reduced into the space below the table.
    CFaxPageList fax(m_host.PageHost());
    if (fax.LoadImgFile(faxPath) > 0 && fax.GetHead() && fax.GetHead()->Flatten()) {
        const CxImage *first = fax.GetHead()->GetImageObject()->GetImage();
        const int boxW = report->GetWidth() - 2 * CImageObject::kMargin;
        const int boxH = report->GetHeight() - kReportThumbTop - CImageObject::kMargin;
        if (first && first->IsValid() && boxW > 0 && boxH > 0) {
            // The picture is shown with square pixels, as the report page is fine.
            int sx = 1;
            int sy = 1;
            CDrawObject::StandardScale(first->GetWidth(),
                                       first->GetHeight(),
                                       first->GetXDPI(),
                                       first->GetYDPI(),
                                       &sx,
                                       &sy);
            const double w = double(first->GetWidth()) * sx;
            const double h = double(first->GetHeight()) * sy;
            // The smaller ratio makes the picture fit both ways. A page of 1728 x 1100 with sx 1
            // and sy 2 counts as 1728 x 2200; in a box of 1600 x 1100 the ratios are 0.93 and 0.5,
            // so it becomes 864 x 1100.
            const double scale = std::min(boxW / w, boxH / h);
            // The resampling works on a copy, as the page's own image is only lent as const.
            CxImage thumb;
            thumb.Copy(*first);
            // A very long and narrow picture could round down to 0 pixels, so each side keeps at
            // least one.
            const int tw = std::max(1, int(w * scale));
            const int th = std::max(1, int(h * scale));
            if (thumb.Resample(tw, th, 1))
                m_pageList.StampImage(0, report->GetWidth() / 2, kReportThumbTop + th / 2, thumb, 0);
        }
    }
    report->Flatten();
    return true;
}

BOOL CLintrelDoc::OnSaveDocument(const QString &path)
{
    const QString lower = Extension(path).toLower();
    if (lower.isEmpty())
        return FALSE;
    // Every page is saved, also those not made yet.
    LoadPendingPages(INT_MAX);
    // The recipients are collected before anything is written, because writeTiff puts the record
    // and the note into the sidecar.
    m_host.CollectRecipients(&m_params.m_header, &m_params.m_strNote);
    bool ok = false;
    if (IsTiffExtension(lower)) {
        ok = writeTiff(path);
    } else if (const DWORD format = PictureFormat(lower); format != CXIMAGE_FORMAT_UNKNOWN) {
        // A picture file gets pictures: a fax TIFF under a ".png" name would open nowhere.
        ok = writePictures(path, format);
    } else {
        // An extension that has no writer is refused without a message; the message box is kept
        // for files that could not be written.
        return FALSE;
    }
    if (!ok)
        ShowSaveFailed(m_host.MainWindow());
    return ok ? TRUE : FALSE;
}

bool CLintrelDoc::writeTiff(const QString &path)
{
    if (m_pageList.GetCount() == 0)
        return false;
    // QSaveFile writes beside the target and puts the new file in place only on commit, so a
    // failed write leaves an existing fax as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const int quality = CFaxSendParams::Int(m_params.m_header, F::FaxQuality);
    if (!m_pageList.SaveTiff(file, quality) || !file.commit())
        return false;
    // The page count goes into the record before the sidecar is saved. The sidecar is written
    // last, once the TIFF is in place, and its failure makes the whole save count as failed.
    CFaxSendParams::SetInt(&m_params.m_header, F::PageTotal, m_pageList.GetCount());
    // The client takes the fax with its sidecar: a fax without one cannot be sent.
    return m_params.Save(path, m_pageList.GetCount());
}

bool CLintrelDoc::writePictures(const QString &path, DWORD format)
{
    // One picture per page: the first under the chosen name, the others numbered beside it
    // ("name_2.png", ...).
    const QFileInfo info(path);
    // Only the last extension is split off: "/d/a.b.png" has the stem "/d/a.b", so its second page
    // becomes "/d/a.b_2.png".
    const QString stem = info.path() + u'/' + info.completeBaseName();
    const QString suffix = info.suffix();
    for (int i = 0; i < m_pageList.GetCount(); ++i) {
        const QString name = i == 0 ? path : wformat(u"%s_%d.%s", stem, i + 1, suffix);
        // Each picture is committed on its own, so a failure at page 3 leaves the files of pages 1
        // and 2 in place.
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly) || !m_pageList.GetPage(i)->SaveAs(file, format)
            || !file.commit())
            return false;
    }
    // Without pages the loop writes nothing, and that has to count as a failure.
    return m_pageList.GetCount() > 0;
}

// Saves into the Temp folder and makes that copy the document's file. A fax opened from elsewhere
// is not overwritten, while a document that already lies in the Temp folder is saved again under
// its own name.
BOOL CLintrelDoc::DoFileSave()
{
    const QString folder = TempFolder();
    QDir().mkpath(folder);
    QString path = m_strPathName;
    const bool fromList = Extension(path).compare(u"lst", Qt::CaseInsensitive) == 0;
    // The list has to go now: once SetPathName has run, the document no longer knows its path and
    // deleteTemporaryFiles could not remove it.
    if (fromList)
        QFile::remove(path);
    if (fromList || path.isEmpty() || !path.startsWith(folder)) {
        // The tick count names the copy; a name taken already (two saves within one tick, or
        // another viewer's copy) moves on rather than overwrite it.
        DWORD tick = GetTickCount();
        // A tick count of 1234 gives "FAX00001234.tif", and if that exists "FAX00001235.tif" is
        // tried. The name has to begin with "FAX", as deleteTemporaryFiles knows its own copies by
        // it.
        do
            path = wformat(u"%sFAX%08d.tif", folder, int32_t(tick++));
        while (QFile::exists(path));
    }
    if (!OnSaveDocument(path))
        return FALSE;
    SetPathName(path);
    return TRUE;
}

BOOL CLintrelDoc::SaveFaxAs(const QString &path)
{
    const QString lower = Extension(path).toLower();
    if (lower.isEmpty())
        return FALSE;
    if (lower == u"fax") {
        // A ".fax" file is encrypted with its box's key; a plain TIFF under that name would
        // read back as garbage.
        MessageBox(m_host.MainWindow(),
                   LoadString(IDS_NO_FAX_SAVE_AS),
                   LoadString(IDS_MESSAGE_CAPTION),
                   MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    if (lower != u"pdf")
        return OnSaveDocument(path);

    // The extension is known to be "pdf" here, so cutting four characters leaves the stem:
    // "/d/a.pdf" gives "/d/a_CvrtTemp.tif".
    const QString temp = wformat(u"%s_CvrtTemp.tif", path.left(path.size() - 4));
    BOOL ok = OnSaveDocument(temp);
    if (ok && !RunTiff2Pdf(path, temp)) {
        // What a failed converter left is no PDF.
        QFile::remove(path);
        MessageBox(0, QStringLiteral("CvrtTiff2Pdf Error"), QString(), MB_OK);
        ok = FALSE;
    }
    // Runs after success and failure alike. OnSaveDocument also wrote a sidecar for the
    // intermediate TIFF, so both are removed.
    RemoveWithSidecar(temp);
    return ok;
}

// RunTiff2Pdf uses this text only in its error message. The converter itself is started with a
// list of arguments, so these quotes play no part in how it receives the paths.
QString CLintrelDoc::Tiff2PdfCommandLine(const QString &pdfPath, const QString &tifPath) const
{
    return wformat(u"\"%s\" -o \"%s\" \"%s\"",
                   Tiff2PdfProgram(m_host.InstallFolder()),
                   pdfPath,
                   tifPath);
}

BOOL CLintrelDoc::RunTiff2Pdf(const QString &pdfPath, const QString &tifPath)
{
    const QString converter = Tiff2PdfProgram(m_host.InstallFolder());
    ChildProcess process;
    if (!process.Start(converter, {QStringLiteral("-o"), pdfPath, tifPath}, SW_HIDE)) {
        MessageBox(0,
                   wformat(u"Can't run \"%s\", err:%d",
                           Tiff2PdfCommandLine(pdfPath, tifPath),
                           process.Error()),
                   QString(),
                   MB_OK);
        return FALSE;
    }
    // The caller is held until the converter ends or the time is up. It is killed in the second
    // case, so that it does not go on writing the PDF that SaveFaxAs then removes.
    if (process.Wait(m_dwConvertTimeoutMs) != WAIT_OBJECT_0) {
        process.Kill();
        return FALSE;
    }
    // tiff2pdf reports a page it cannot convert by its exit code alone.
    return process.ExitCode() == 0 && QFileInfo(pdfPath).size() > 0 ? TRUE : FALSE;
}

BOOL CLintrelDoc::SavePageAs(const QString &path)
{
    const DWORD format = PictureFormat(Extension(path).toLower());
    // An unsuitable extension or a missing page fails silently; only a failed write shows the
    // message.
    if (format == CXIMAGE_FORMAT_UNKNOWN || !m_pCurPage)
        return FALSE;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !m_pCurPage->SaveAs(file, format) || !file.commit()) {
        ShowSaveFailed(m_host.MainWindow());
        return FALSE;
    }
    return TRUE;
}

void CLintrelDoc::OnPageSaveAs()
{
    FileDialogRequest request;
    request.owner = m_host.MainWindow();
    request.save = true;
    request.overwritePrompt = true;
    request.fileName = wformat(LoadString(IDS_PAGE_FILE_NAME), m_nPageIndex + 1);
    request.filter = QStringLiteral(
        "PNG (*.png)|*.png|GIF (*.gif)|*.gif|JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp||");
    request.defaultExtension = QStringLiteral("png");
    const QStringList chosen = PickFiles(request);
    if (!chosen.isEmpty())
        SavePageAs(chosen.first());
}

bool CLintrelDoc::OnFaxSaveAs()
{
    FileDialogRequest request;
    request.owner = m_host.MainWindow();
    request.save = true;
    request.overwritePrompt = true;
    request.filter = QStringLiteral("*.tif|*.tif|*.pdf|*.pdf|*.png|*.png|*.jpg|*.jpg||");
    request.defaultExtension = QStringLiteral("tif");
    const QStringList chosen = PickFiles(request);
    // A cancelled dialog and a failed save both give false, so the caller learns only whether a
    // file was saved.
    return !chosen.isEmpty() && SaveFaxAs(chosen.first());
}

void CLintrelDoc::OnNewPageFromFile()
{
    FileDialogRequest request;
    request.owner = m_host.MainWindow();
    request.multiSelect = true;
    request.filter = PictureOpenFilter();
    const QStringList chosen = PickFiles(request);
    for (const QString &path : chosen)
        m_pageList.LoadImgFile(path);
    if (chosen.isEmpty())
        return;
    // The last page becomes the current one, so the user sees what was just added. A file that
    // yields no pages adds nothing and does not stop the others.
    if (GetPageCount() > 0)
        setCurrent(GetPageCount() - 1);
    UpdateAllViews(nullptr, HINT_ADDED);
    UpdatePageIndicator();
}

void CLintrelDoc::OnZoomIn()
{
    // The limit is tested before the step, so the last step may pass it: with a limit of 4 and a
    // step of 1.5, a zoom of 3 becomes 4.5 and then stays.
    if (m_fZoom < kZoomMax) {
        m_fZoom *= kZoomInStep;
        UpdateAllViews(nullptr, HINT_ZOOM);
    }
}

void CLintrelDoc::OnZoomOut()
{
    if (m_fZoom > kZoomMin) {
        m_fZoom *= kZoomOutStep;
        UpdateAllViews(nullptr, HINT_ZOOM);
    }
}

bool CLintrelDoc::ReachNextPage()
{
    // The page after the last one read comes from the file now, not when its turn comes.
    while (m_nPageIndex >= GetPageCount() - 1 && m_pageList.HasPending())
        LoadPendingPages(1);
    return m_nPageIndex < GetPageCount() - 1;
}

void CLintrelDoc::OnNextPage()
{
    if (ReachNextPage()) {
        setCurrent(m_nPageIndex + 1);
        UpdateAllViews(nullptr, HINT_PAGE);
        UpdatePageIndicator();
    }
}

void CLintrelDoc::OnPrevPage()
{
    if (CanPrevPage()) {
        setCurrent(m_nPageIndex - 1);
        UpdateAllViews(nullptr, HINT_PAGE);
        UpdatePageIndicator();
    }
}

void CLintrelDoc::OnRotateRight()
{
    if (!m_pCurPage)
        return;
    // Flattening comes first, so that what was laid over the page turns together with its picture.
    m_pCurPage->Flatten();
    m_pCurPage->RotateRight();
    SetModifiedFlag();
    UpdateAllViews(nullptr, HINT_PAGE);
}

void CLintrelDoc::OnRotateLeft()
{
    if (!m_pCurPage)
        return;
    m_pCurPage->Flatten();
    m_pCurPage->RotateLeft();
    SetModifiedFlag();
    UpdateAllViews(nullptr, HINT_PAGE);
}

void CLintrelDoc::OnRemovePage()
{
    if (!m_pCurPage || !CanRemovePage())
        return;
    const int index = m_pageList.IndexOf(m_pCurPage);
    if (index < 0)
        return;
    m_pageList.RemoveAt(index);
    // The old pointer is dead after the removal, so it has to be set anew. Removing the last of
    // three pages (index 2) moves to index 1; removing the first keeps index 0, which is now the
    // former second page.
    setCurrent(std::min(m_nPageIndex, GetPageCount() - 1));
    SetModifiedFlag();
    UpdateAllViews(nullptr, HINT_REMOVED);
    UpdatePageIndicator();
}

void CLintrelDoc::OnMoveUp()
{
    if (!CanPrevPage())
        return;
    m_pageList.SwapPages(m_nPageIndex, m_nPageIndex - 1);
    // The index follows the moved page, so it stays the current one and can be moved on by the
    // same command.
    setCurrent(m_nPageIndex - 1);
    SetModifiedFlag();
    UpdateAllViews(nullptr, HINT_MOVED);
    UpdatePageIndicator();
}

void CLintrelDoc::OnMoveDown()
{
    // Loads the following page if it is still pending, so a page can also be moved past the last
    // one read so far.
    if (!ReachNextPage())
        return;
    m_pageList.SwapPages(m_nPageIndex, m_nPageIndex + 1);
    setCurrent(m_nPageIndex + 1);
    SetModifiedFlag();
    UpdateAllViews(nullptr, HINT_MOVED);
    UpdatePageIndicator();
}

void CLintrelDoc::OnAddSign()
{
    // An earlier stamp mode ends first, so a cancelled dialog or a missing login leaves the select
    // tool active.
    m_nToolMode = TOOL_SELECT;
    QString account;
    const IDocHost::UserBlock block = m_host.ReadUserBlock(&account);
    if (block == IDocHost::UserBlockNamed) {
        std::unique_ptr<CxImage> picked;
        if (m_host.PickSignature(account, &picked) && picked && picked->IsValid()) {
            picked->Dither(0);
            m_pStampImage = std::move(picked);
            m_nToolMode = TOOL_STAMP;
        }
        return;
    }
    const QString caption = LoadString(IDS_MESSAGE_CAPTION);
    const QString text = LoadString(IDS_NEED_LOGIN);
    // The client runs but nobody is logged in: it is only brought up, with "No" as the default
    // button, and the signature has to be asked for again.
    if (block == IDocHost::UserBlockEmptyName) {
        if (MessageBox(m_host.MainWindow(), text, caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
            == IDYES)
            m_host.StartClient(QString(), SW_SHOWNORMAL);
        return;
    }
    if (MessageBox(m_host.MainWindow(), text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // No client runs: it is started minimised and given this window's handle. The pending
        // action lets the frame repeat the command once the login is reported.
        m_host.StartClient(wformat(u"%d", int(m_host.MainWindow())), SW_SHOWMINIMIZED);
        m_host.SetPendingClientAction(QStringLiteral("OnAddSign"));
    }
}

// The result says whether the id belongs to the document, not whether the command changed
// anything: a zoom at its limit or a cancelled dialog still gives true.
bool CLintrelDoc::OnCommand(UINT id)
{
    switch (id) {
    case ID_ZOOM_IN:
        OnZoomIn();
        return true;
    case ID_ZOOM_OUT:
        OnZoomOut();
        return true;
    case ID_NEXT_PAGE:
        OnNextPage();
        return true;
    case ID_PREV_PAGE:
        OnPrevPage();
        return true;
    case ID_ROTATE_RIGHT:
        OnRotateRight();
        return true;
    case ID_ROTATE_LEFT:
        OnRotateLeft();
        return true;
    case ID_REMOVE_PAGE:
        OnRemovePage();
        return true;
    case ID_MOVE_UP:
        OnMoveUp();
        return true;
    case ID_MOVE_DOWN:
        OnMoveDown();
        return true;
    case ID_ADD_SIGN:
        OnAddSign();
        return true;
    case ID_PAGE_SAVE_AS:
        OnPageSaveAs();
        return true;
    case ID_FILE_SAVE_AS:
    case ID_FAX_SAVE_AS:
        OnFaxSaveAs();
        return true;
    case ID_NEW_PAGE_FROM_FILE:
        OnNewPageFromFile();
        return true;
    case ID_SPLIT_PAGE:
        OnSplitPage();
        return true;
    case ID_INSERT_TEXT:
        OnInsertText();
        return true;
    case ID_INSERT_DATETIME:
        OnInsertDateTime();
        return true;
    default:
        return false;
    }
}

BOOL CLintrelDoc::AddImage(const QImage &scanned)
{
    auto page = std::make_unique<CFaxPage>(m_host.PageHost());
    if (page->AddImg(scanned) <= 0)
        return FALSE;
    // The count before the page is added is the new page's index: with three pages, the fourth
    // gets index 3.
    const int previous = GetPageCount();
    m_pageList.AddTail(std::move(page));
    setCurrent(previous);
    WriteLog(nullptr, u"[0x%08X] Lintrel add img\r\n", Pid());
    UpdatePageIndicator();
    return TRUE;
}

BOOL CLintrelDoc::AppendFaxFile(const QString &path)
{
    // Success is judged by the page count, as the document may have held pages before. The views
    // are told either way.
    const int before = GetPageCount();
    m_pageList.LoadImgFile(path);
    if (GetPageCount() > 0)
        setCurrent(GetPageCount() - 1);
    UpdateAllViews(nullptr, HINT_ADDED);
    UpdatePageIndicator();
    return GetPageCount() > before ? TRUE : FALSE;
}

// Splits the current page at row y. Both margins are allowed themselves: with a margin of 10 and a
// height of 100, rows 10 to 90 are accepted.
BOOL CLintrelDoc::SplitCurrentPage(int y)
{
    if (!m_pCurPage)
        return FALSE;
    // A split at the very edge would leave a page of a row or none.
    if (y < kSplitMargin || y > m_pCurPage->GetHeight() - kSplitMargin)
        return FALSE;
    if (!m_pageList.SplitPage(m_pCurPage, y))
        return FALSE;
    SetModifiedFlag();
    UpdateAllViews(nullptr, HINT_ADDED);
    UpdatePageIndicator();
    return TRUE;
}

// An index without a page is ignored. The sender is left out of the update, so a view that chose
// the page itself is not called back.
void CLintrelDoc::SetCurrentPage(int index, IDocObserver *sender)
{
    if (!m_pageList.GetPage(index))
        return;
    setCurrent(index);
    UpdateAllViews(sender, HINT_PAGE);
}

void CLintrelDoc::UpdatePageIndicator()
{
    // The total includes pages that are still pending, so a five-page fax shows "1/5" as soon as
    // its first page is read. An empty document shows "1/1".
    m_host.SetPageIndicator(
        wformat(u"%d/%d", m_nPageIndex + 1, std::max(1, m_pageList.ExpectedCount())));
}

// Makes at most `count` of the pending pages and returns whether more are left, so a caller can
// load them in small steps until it gets false.
bool CLintrelDoc::LoadPendingPages(int count)
{
    if (!m_pageList.HasPending())
        return false;
    if (m_pageList.LoadPending(count) > 0)
        UpdateAllViews(nullptr, HINT_ADDED);
    // Refreshed even when no page was added, as the expected total may have changed.
    UpdatePageIndicator();
    return m_pageList.HasPending();
}
