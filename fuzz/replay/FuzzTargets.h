// The fuzz targets the replay program holds, each under its own name (see orvane_add_fuzz).
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzTarget
{
    const char *name;
    int (*run)(const uint8_t *data, size_t size);
};

extern const FuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;
