/*
 * Holds one process-wide profile pointer in an atomic, without owning it.
 */
#include "common/ProfileStore.h"

#include <atomic>

namespace {
std::atomic<CProfileStore *> g_profile{nullptr};
}

CProfileStore *AppProfile()
{
    return g_profile.load();
}

void SetAppProfile(CProfileStore *store)
{
    g_profile.store(store);
}
