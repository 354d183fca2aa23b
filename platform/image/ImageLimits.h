#pragma once

#include <cstdint>

// Bounds on what a picture may claim. Pictures come from untrusted files (anything a user
// opens, documents printed by other programs), so a declared size is checked before any
// allocation. An A4 page at 600 dpi (4960 x 7016) fits with room to spare.
constexpr int64_t kMaxImagePixels = 64LL * 1024 * 1024;
constexpr int kMaxImageSide = 32767;
// Qt's readers refuse pictures that would take more memory than this (in megabytes): the
// decoded size of kMaxImagePixels at 4 bytes a pixel.
constexpr int kImageAllocationLimitMB = 256;
// The largest picture file Load reads (it reads the whole file into memory).
constexpr int64_t kMaxImageFileBytes = 256LL * 1024 * 1024;

inline bool ImageSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide
           && width * height <= kMaxImagePixels;
}
