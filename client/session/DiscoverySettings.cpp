#include "DiscoverySettings.h"

#include <QMutex>

namespace {

QMutex &settingsLock()
{
    static QMutex lock;
    return lock;
}

DiscoverySettings &current()
{
    static DiscoverySettings settings;
    return settings;
}

} // namespace

DiscoverySettings DefaultDiscoverySettings()
{
    QMutexLocker locker(&settingsLock());
    return current();
}

void SetDefaultDiscoverySettings(const DiscoverySettings &settings)
{
    QMutexLocker locker(&settingsLock());
    current() = settings;
}
