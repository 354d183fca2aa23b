#include "DiscoverySettings.h"

#include <QMutex>

namespace {

// Never destroyed: a server look-up left to end alone may read them after main returned.
QMutex &settingsLock()
{
    static auto *lock = new QMutex;
    return *lock;
}

DiscoverySettings &current()
{
    static auto *settings = new DiscoverySettings;
    return *settings;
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
