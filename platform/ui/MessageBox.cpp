#include "MessageBox.h"

#include "platform/kernel/QuitOnSignals.h"
#include "platform/ui/GuiThread.h"

#include <QCoreApplication>
#include <QMutex>

#include <cstdio>

namespace {

QMutex &handlerLock()
{
    static QMutex lock;
    return lock;
}

MessageBoxHandler &installed()
{
    static MessageBoxHandler handler;
    return handler;
}

// The answer that asks for nothing more: the box's "no", its cancel, or its one button.
int Refusal(UINT flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

int show(HWND owner, const QString &text, const QString &caption, UINT flags)
{
    // Once the program was asked to end, a box would hold the end up until someone answers
    // it (and its loop would not even hear the quit): it is answered here as if refused.
    if (QuitOnSignals::Asked()) {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        return Refusal(flags);
    }
    MessageBoxHandler handler;
    {
        QMutexLocker locker(&handlerLock());
        handler = installed();
    }
    if (handler)
        return handler(owner, text, caption, flags);
    // No user interface installed (a console program or a test): say it on stderr.
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
    return IDOK;
}

} // namespace

int MessageBox(HWND owner, const QString &text, const QString &caption, UINT flags)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || IsGuiThread())
        return show(owner, text, caption, flags);
    // A worker never waits for a user: the box is shown on the GUI thread when it gets there,
    // and the worker goes on at once. Waiting here could deadlock a GUI thread that is itself
    // waiting for this worker to end.
    QMetaObject::invokeMethod(
        app,
        [owner, text, caption, flags] { show(owner, text, caption, flags); },
        Qt::QueuedConnection);
    return IDOK;
}

void MessageBoxThen(HWND owner,
                    const QString &text,
                    const QString &caption,
                    UINT flags,
                    std::function<void(int answer)> answered)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || IsGuiThread()) {
        const int answer = show(owner, text, caption, flags);
        if (answered)
            answered(answer);
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [owner, text, caption, flags, answered = std::move(answered)] {
            const int answer = show(owner, text, caption, flags);
            if (answered)
                answered(answer);
        },
        Qt::QueuedConnection);
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    QMutexLocker locker(&handlerLock());
    installed() = std::move(handler);
}
