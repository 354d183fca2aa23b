/*
 * Keeps one hook for the whole process behind a mutex; ImageLog calls a copy after unlocking, so a
 * hook may log or replace itself without deadlock.
 */
#include "ImageLog.h"

#include <QMutex>

namespace {

QMutex &hookLock()
{
    static QMutex lock;
    return lock;
}

ImageLogHook &installed()
{
    static ImageLogHook hook;
    return hook;
}

} // namespace

void SetImageLogHook(ImageLogHook hook)
{
    QMutexLocker locker(&hookLock());
    installed() = std::move(hook);
}

void ImageLog(const QString &line)
{
    ImageLogHook hook;
    {
        QMutexLocker locker(&hookLock());
        hook = installed();
    }
    if (hook)
        hook(line);
}
