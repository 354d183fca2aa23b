/*
 * Gives a second process a window that answers, echoes or reports what reaches it, driven by that
 * process's Qt loop.
 */
#include "EchoPeerWindow.h"

#include "Messages.h"

#include <QCoreApplication>

#include <cstdio>

CEchoPeerWindow::CEchoPeerWindow(HWND reportTo)
    : m_reportTo(reportTo)
{}

CEchoPeerWindow::~CEchoPeerWindow()
{
    // Done here because in the base destructor virtual calls would no longer reach this class's
    // WindowProc.
    DestroyHandle();
}

int CEchoPeerWindow::Run(HWND reportTo, LONG userData)
{
    CEchoPeerWindow window(reportTo);
    if (!window.CreateHandle(true))
        return 1;
    SetWindowLong(window.GetSafeHwnd(), GWL_USERDATA, userData);
    std::printf("READY %d\n", window.GetSafeHwnd());
    // Into a pipe stdout is fully buffered, so the line would otherwise sit unread while exec()
    // runs.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

LRESULT CEchoPeerWindow::WindowProc(MSG &msg)
{
    switch (msg.message) {
    case WM_CLOSE:
        QCoreApplication::quit();
        return 0;
    case WM_USER + 2:
        return LRESULT(msg.wParam) + msg.lParam;
    case WM_USER + 3:
        PostMessage(m_reportTo, WM_USER + 3, msg.wParam, msg.lParam);
        return 0;
    default:
        PostMessage(m_reportTo, WM_APP, msg.message, m_hWnd);
        return 0;
    }
}
