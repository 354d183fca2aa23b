/*
 * Claims the single running instance and formats two display texts.
 */
#include "HollitApp.h"

#include "platform/text/WFormat.h"

bool CHollitApp::ClaimInstance(const std::function<void()> &beep)
{
    auto mutex = std::make_unique<NamedMutex>(QString::fromLatin1(MutexName));
    if (!mutex->TryLock()) {
        if (beep)
            beep();
        return false;
    }
    // Held in a member so that the lock object outlives this call.
    m_mutex = std::move(mutex);
    return true;
}

QString SpeedText(const QString &format, qint64 bytesInSecond)
{
    // 2560 bytes give 2.5.
    return wformat(format, double(bytesInSecond) / 1024.0);
}

QString AboutBuildText(const QString &fileVersion)
{
    QString version = fileVersion;
    // "5, 0, 1" becomes "5.0.1".
    version.replace(u',', u'.');
    version.remove(u' ');
    return QStringLiteral("build ") + version;
}
