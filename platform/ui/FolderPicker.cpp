/*
 * Hands a folder request to a copy of the installed handler, taken under the lock but called
 * outside it, and brings the answer into the form that callers can append a file name to.
 */
#include "FolderPicker.h"

#include <QMutex>

namespace {

QMutex &handlerLock()
{
    static QMutex lock;
    return lock;
}

FolderPickerHandler &installed()
{
    static FolderPickerHandler handler;
    return handler;
}

} // namespace

QString PickFolder(HWND owner, const QString &title, const QString &startFolder)
{
    FolderPickerHandler handler;
    {
        QMutexLocker locker(&handlerLock());
        handler = installed();
    }
    QString folder = handler ? handler(owner, title, startFolder) : QString();
    // A cancelled answer must stay empty: with a slash added it would name the root folder.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void SetFolderPickerHandler(FolderPickerHandler handler)
{
    QMutexLocker locker(&handlerLock());
    installed() = std::move(handler);
}
