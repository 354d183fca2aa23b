/*
 * Joins a Qt main window to a message window, so that messages sent to its handle reach the
 * application through WindowProc. Opened and merged files end in one list of byte arrays. A close
 * from Qt or by WM_CLOSE runs through closeEvent, which withdraws the merge registration before it
 * quits.
 */
#include "ViewerPlaceholderFrame.h"

#include "viewer/core/LintrelApp.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>

namespace {

// The largest file a placeholder document takes in.
constexpr qint64 kMaxPageFile = qint64(512) << 20;

} // namespace

CViewerPlaceholderFrame::CViewerPlaceholderFrame(CLintrelApp &app)
    : m_app(app)
{
    setObjectName(QStringLiteral("2002"));
    setCentralWidget(new QLabel(this));
    resize(800, 600);
    CreateHandle(true, this);
}

CViewerPlaceholderFrame::~CViewerPlaceholderFrame()
{
    if (m_bRegistered)
        m_app.UnregisterMergeWindow(GetSafeHwnd());
    DestroyHandle();
}

bool CViewerPlaceholderFrame::OpenDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxPageFile)
        return false;
    m_pageFiles.push_back(file.readAll());
    setWindowTitle(path);
    return true;
}

bool CViewerPlaceholderFrame::AppendPrintedFile(const QString &path)
{
    return OpenDocument(path);
}

void CViewerPlaceholderFrame::BringToFront()
{
    showNormal();
    raise();
    activateWindow();
}

void CViewerPlaceholderFrame::SetMode()
{
    show();
    const int mode = m_app.m_nViewerMode;
    // The range test needs the mode constants from VIEWER_MODE_FORWARD to VIEWER_MODE_SEND to stay
    // consecutive.
    if (mode >= VIEWER_MODE_FORWARD && mode <= VIEWER_MODE_SEND)
        m_bRegistered = m_app.RegisterMergeWindow(GetSafeHwnd());
    // Comes after the registration, so the window is already registered when the mutex is freed.
    m_app.ReleasePrintMutex();
}

LRESULT CViewerPlaceholderFrame::WindowProc(MSG &msg)
{
    switch (msg.message) {
    case CLintrelApp::WM_MERGE_PRINT:
        return m_app.OnMergePrint(*this, msg.lParam);
    case WM_CLOSE:
        close();
        return 0;
    default:
        return 0;
    }
}

void CViewerPlaceholderFrame::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // A refused close keeps the registration, as the window lives on.
    if (!event->isAccepted())
        return;
    if (m_bRegistered) {
        m_app.UnregisterMergeWindow(GetSafeHwnd());
        // Cleared so that the destructor does not unregister a second time.
        m_bRegistered = false;
    }
    QCoreApplication::quit();
}
