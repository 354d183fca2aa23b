#include "MessageBox.h"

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

} // namespace

int MessageBox(HWND owner, const QString &text, const QString &caption, UINT flags)
{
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

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    QMutexLocker locker(&handlerLock());
    installed() = std::move(handler);
}
