// The other process of the cross-process message tests (and of the benchmark).
//   msg_peer <report-to hwnd> <user-data word>
// Creates one top-level window with the given user-data word and prints "READY <hwnd>".
// Every posted message it receives is reported to <report-to> as WM_APP (wParam the message,
// lParam this window); WM_USER+2 sent to it answers wParam + lParam; WM_USER+3 is echoed back
// as WM_USER+3 with the same parameters (the benchmark's round trip); WM_CLOSE ends it.
#include "platform/messages/MessageWindow.h"
#include "platform/messages/Messages.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

class CPeerWindow : public CMessageWindow
{
public:
    HWND m_reportTo = 0;
    ~CPeerWindow() override { DestroyHandle(); }

protected:
    LRESULT WindowProc(MSG &msg) override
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
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    CPeerWindow window;
    window.m_reportTo = HWND(QByteArray(argv[1]).toInt());
    if (!window.CreateHandle(true))
        return 1;
    SetWindowLong(window.GetSafeHwnd(), GWL_USERDATA, LONG(QByteArray(argv[2]).toLongLong()));
    std::printf("READY %d\n", window.GetSafeHwnd());
    std::fflush(stdout);
    return app.exec();
}
