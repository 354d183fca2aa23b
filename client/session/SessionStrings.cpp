/*
 * Looks up a text by id through a replaceable function, falling back to a small built-in table
 * while none is installed. The function and its mutex are function-local statics, created on first
 * use, and both public functions reach the source only under that mutex. An id outside the
 * built-in table gives an empty string.
 */
#include "SessionStrings.h"

#include <QMutex>

namespace {

QMutex &sourceLock()
{
    static QMutex lock;
    return lock;
}

std::function<QString(UINT)> &installed()
{
    static std::function<QString(UINT)> source;
    return source;
}

// Keep in step with resources/strings/Dunmere/1033.tsv.
QString standIn(UINT id)
{
    switch (id) {
    case 52488:
        return QStringLiteral("Server ID");
    case 61448:
        return QStringLiteral("IP Address");
    case 61449:
        return QStringLiteral("Device Name");
    case 61450:
        return QStringLiteral(
            "NOTICE: If there is a firewall alert, please unblock this program to accept "
            "connection.");
    case 61451:
        return QStringLiteral("ERROR: The listenning port is in use. Only one instance of this "
                              "program can be opened at a time.");
    case 61452:
        return QStringLiteral("ERROR: Open port failed.");
    case 61453:
        return QStringLiteral(
            "ERROR: Can't start capturing broadcast packages from the server. Error Code: %d");
    default:
        return QString();
    }
}

} // namespace

QString SessionString(UINT id)
{
    std::function<QString(UINT)> source;
    {
        // The source is copied under the lock and called after its release. QMutex is not
        // recursive, so a source that itself called SessionString would otherwise deadlock.
        QMutexLocker locker(&sourceLock());
        source = installed();
    }
    return source ? source(id) : standIn(id);
}

void SetSessionStringSource(std::function<QString(UINT id)> source)
{
    QMutexLocker locker(&sourceLock());
    installed() = std::move(source);
}
