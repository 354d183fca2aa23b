/*
 * Keeps pictures in one process-wide table, where each access holds the mutex and Find returns a
 * QImage by value, so a picture already fetched stays usable after Remove.
 */
#include "viewer/controls/IconRegistry.h"

#include <QHash>

#include <mutex>

namespace {

struct Registry
{
    std::mutex lock;
    QHash<uint32_t, QImage> images;
    uint32_t next = 1;
};

Registry &Instance()
{
    static Registry registry;
    return registry;
}

} // namespace

uint32_t CIconRegistry::Add(const QImage &image)
{
    if (image.isNull())
        return 0;
    Registry &r = Instance();
    std::lock_guard guard(r.lock);
    if (r.next == 0) // all numbers used up: handles are never reused
        return 0;
    // After handle 0xFFFFFFFF the counter wraps to 0, and the check above then refuses further
    // pictures.
    const uint32_t handle = r.next++;
    r.images.insert(handle, image);
    return handle;
}

bool CIconRegistry::Remove(uint32_t handle)
{
    Registry &r = Instance();
    std::lock_guard guard(r.lock);
    return r.images.remove(handle) > 0;
}

QImage CIconRegistry::Find(uint32_t handle)
{
    Registry &r = Instance();
    std::lock_guard guard(r.lock);
    return r.images.value(handle);
}
