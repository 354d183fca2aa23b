/*
 * Flushes the C output streams before quick_exit, which may not.
 */
#include "QuickEnd.h"

#include <cstdio>
#include <cstdlib>

void EndProcessNow(int status)
{
    std::fflush(nullptr);
    std::quick_exit(status);
}
