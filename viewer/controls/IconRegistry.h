#pragma once

#include <QImage>

#include <cstdint>

// Icons and pictures that markup names by handle ("<icon handle=0x1A>"). A markup text carries
// a 32-bit number, so the pictures live here under small numbers rather than as pointers. The
// numbers start at 1 (0 is "no handle") and are not reused while the process runs. Safe to use
// from any thread.
class CIconRegistry
{
public:
    // A new handle for the picture; 0 for a null picture.
    static uint32_t Add(const QImage &image);
    static bool Remove(uint32_t handle);
    // The picture, or a null image for an unknown handle.
    static QImage Find(uint32_t handle);
};
