/*
 * Creates the main frame for the application and owns it; the pointer handed out is good until
 * DestroyFrame().
 */
#include "FrameUiHost.h"

#include "MainFrame.h"

#include "viewer/core/LintrelApp.h"

using lintrel::CMainFrame;

CFrameUiHost::CFrameUiHost(const QString &installFolder, const QString &programFolder)
    : CLintrelUiHost(installFolder, programFolder)
{}

CFrameUiHost::~CFrameUiHost()
{
    DestroyFrame();
}

IViewerFrame *CFrameUiHost::CreateMainFrame(CLintrelApp &app)
{
    // Held locally until the document is open, so a failure destroys the frame and m_frame is not
    // touched.
    auto frame = std::make_unique<CMainFrame>(app);
    if (!frame->GetSafeHwnd())
        return nullptr;
    if (!frame->OpenDocument(app.m_cmdInfo.OpensFile() ? app.m_cmdInfo.FileName() : QString()))
        return nullptr;
    m_frame = std::move(frame);
    return m_frame.get();
}

void CFrameUiHost::DestroyFrame()
{
    m_frame.reset();
}
