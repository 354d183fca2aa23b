// The other process of the cross-process message tests.
//   msg_peer <report-to hwnd> <user-data word> [stuck]
// Creates one top-level window with the given user-data word and prints "READY <hwnd>"; what
// the window answers: platform/messages/EchoPeerWindow.h. With "stuck", once the window is
// closed the process ends as the client does past a connection that will not end: a thread
// busy beyond the stop's reach, and the program's end with exit code 3.
#include "platform/messages/EchoPeerWindow.h"
#include "platform/messages/Event.h"
#include "platform/messages/WinThread.h"

#include <QByteArray>
#include <QCoreApplication>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// A thread in a handler that no stop reaches (bounded all the same, far past the test).
class CStuckThread : public CWinThread
{
public:
    EventHandle m_entered = CreateEvent(true, false);

protected:
    void OnThreadMessage(MSG &msg) override
    {
        if (msg.message != WM_USER)
            return;
        m_entered->Set();
        std::this_thread::sleep_for(std::chrono::seconds(60));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const int code = CEchoPeerWindow::Run(HWND(QByteArray(argv[1]).toInt()),
                                          LONG(QByteArray(argv[2]).toLongLong()));
    if (argc > 3 && std::strcmp(argv[3], "stuck") == 0) {
        auto *stuck = new CStuckThread; // deletes itself, were it ever to end
        if (!stuck->CreateThread())
            return 4;
        stuck->PostThreadMessage(WM_USER, 0, 0);
        if (stuck->m_entered->Wait(10000) != WAIT_OBJECT_0)
            return 4;
        CWinThread::EndUnlessAllStopped(3, 200);
        return 5; // the thread ended after all
    }
    return code;
}
