/*
 * Drives a TWAIN scan from choosing the source to closing it again. OnScan opens the source
 * manager, lets the user select a source and begins acquiring; NegotiateCapabilities applies the
 * saved scan options. Each picture reaches OnNativeImage, which adds it to the document and posts
 * a done message, and OnTwainDone closes the source once no transfer is pending.
 */
#include "FrameScanner.h"

#include "FrameDocument.h"

#include "viewer/core/LintrelApp.h"
#include "viewer/core/ScanOptions.h"

#include "common/IniFile.h"
#include "common/LogFile.h"
#include "platform/messages/Msg.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>

using lintrel::IMainFrameUi;

namespace {

uint32_t Pid()
{
    return uint32_t(QCoreApplication::applicationPid());
}

} // namespace

CFrameScanner::CFrameScanner(CLintrelApp &app,
                             IMainFrameUi &ui,
                             IClientLink &link,
                             SourceManagerLoader loader)
    : CTwain(std::move(loader))
    , m_app(app)
    , m_ui(ui)
    , m_link(link)
{
    // The source's own dialog stays off, so the settings come from NegotiateCapabilities.
    SetShowInterface(FALSE);
}

CFrameScanner::~CFrameScanner() = default;

void CFrameScanner::Shutdown()
{
    // State 1 is the TWAIN state before the source manager is loaded, so everything opened is
    // undone.
    DropToState(1, m_ui.Window());
}

void CFrameScanner::OnScan()
{
    const HWND window = m_ui.Window();
    SetOwnerWindow(window);
    // From state 3 on the source manager is already open and is used again. On failure a scan-mode
    // viewer closes through a posted message, so this method returns before the window handles it.
    if (GetState() < 3 && !OpenSourceManager(window)) {
        if (m_app.m_nViewerMode == VIEWER_MODE_SCAN)
            m_link.Post(window, WM_CLOSE, 0, 0);
        return;
    }
    if (!SelectSource(window)) {
        std::fputs("Source haven't selected.\n", stdout);
        CloseSourceManager(window);
        if (m_app.m_nViewerMode == VIEWER_MODE_SCAN)
            m_link.Post(window, WM_CLOSE, 0, 0);
        return;
    }
    // The mode changes as soon as a source is chosen, so cancelling a later scan no longer closes
    // the window.
    if (m_app.m_nViewerMode == VIEWER_MODE_SCAN)
        m_app.m_nViewerMode = VIEWER_MODE_SEND;
    BeginAcquire(window);
    WriteLog(nullptr, u"[0x%08X] Lintrel BeginAcquire\r\n", Pid());
}

bool CFrameScanner::AskContinue(const QString &text)
{
    return MessageBox(m_ui.Window(), text, QString(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

BOOL CFrameScanner::NegotiateCapabilities()
{
    CIniFile ini;
    ini.SetPathName(m_app.IniPath());
    // Read within their ranges: a broken pair takes its defaults.
    CScanOptions options;
    options.Load(ini);
    const bool color = options.m_nScanSrcColor != 0;
    const int brightness = options.m_scan.m_nBrightness;
    const int contrast = options.m_scan.m_nContrast;

    // A source the scanner does not offer (another scanner's) leaves it with its own.
    const QString &source = options.m_strDocumentSource;
    if (!source.isEmpty() && !SetDocumentSource(source))
        std::fprintf(stdout, "Scanner has no source \"%s\".\n", source.toLocal8Bit().constData());
    // The question is asked only when the setting fails; answering No returns FALSE, while Yes
    // goes on to the next setting. The steps below work the same way.
    if (!SetPixelType(color ? TWPT_RGB : TWPT_GRAY)
        && !AskContinue(QStringLiteral("Unable to set pixel type.\nContinue with Acquire?")))
        return FALSE;
    if (!SetResolution(kScanResolution)
        && !AskContinue(QStringLiteral("Unable to set resolution.\nContinue with Acquire?")))
        return FALSE;
    if (!SetCapability(ICAP_BRIGHTNESS, TWTY_FIX32, Fix32ToItem(FloatToFix32(brightness)))
        && !AskContinue(QStringLiteral("Unable to set brightness.\nContinue with Acquire?")))
        return FALSE;
    if (!SetCapability(ICAP_CONTRAST, TWTY_FIX32, Fix32ToItem(FloatToFix32(contrast)))
        && !AskContinue(QStringLiteral("Unable to set contrast.\nContinue with Acquire?")))
        return FALSE;
    return TRUE;
}

void CFrameScanner::OnNativeImage(const QImage &dib)
{
    WriteLog(nullptr, u"[0x%08X] Lintrel recv dib\r\n", Pid());
    if (m_pDoc && !dib.isNull()) {
        WriteLog(nullptr, u"[0x%08X] Lintrel add scan page\r\n", Pid());
        if (m_pDoc->AddImage(dib))
            m_pDoc->UpdateAllViews(IFrameDocument::HINT_PAGE_ADDED);
    }
    // Posted even when no page was added, so that the closing step still follows, and handled only
    // after this callback has returned.
    m_link.Post(m_ui.Window(), CViewerFrameController::WM_TWAIN_DONE, 0, 0);
}

void CFrameScanner::OnTwainDone()
{
    // Transfers still pending (a document feeder scanning on): the done message of the last
    // page closes, or the source asks to be closed when the feeder is empty.
    if (GetState() >= 6)
        return;
    // TWAIN requires the source to be closed before its manager.
    CloseSource();
    CloseSourceManager(m_ui.Window());
}

void CFrameScanner::OnError(int /*code*/)
{
    MessageBox(m_ui.Window(), QStringLiteral("TWAIN error."), QString(), MB_OK | MB_ICONINFORMATION);
}
