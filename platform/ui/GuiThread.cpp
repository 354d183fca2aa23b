/*
 * Hands work from other threads to the application's thread and waits for it, or pauses a thread
 * while the windows go on being served. The waiting caller and the queued work meet in a shared
 * CSendCall, which settles whether the work still may start.
 */
#include "GuiThread.h"

#include "platform/messages/SendCall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>

bool IsGuiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

BOOL RunOnGuiThread(const std::function<void()> &fn, DWORD timeoutMs)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || IsGuiThread()) {
        fn();
        return TRUE;
    }
    // Shared, because the queued lambda can outlive a caller that timed out; it holds its own copy
    // of fn for the same reason.
    auto call = std::make_shared<CSendCall>();
    QMetaObject::invokeMethod(
        app,
        [call, fn] {
            if (call->Claim()) {
                fn();
                call->Complete(0);
            }
        },
        Qt::QueuedConnection);
    LRESULT unused = 0;
    return call->Wait(timeoutMs, unused) ? TRUE : FALSE;
}

void PauseKeepingWindowsAlive(DWORD milliseconds)
{
    if (!QCoreApplication::instance() || !IsGuiThread()) {
        QThread::msleep(milliseconds);
        return;
    }
    // User input is held back in the queue, not dropped, and is delivered once the outer loop runs
    // again.
    QEventLoop loop;
    QTimer::singleShot(int(milliseconds), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
