#pragma once

#include "platform/base/WinTypes.h"

// Bytes handed between the player and its data source: owned (freed with the buffer) or
// borrowed. The data source writes at most Capacity() bytes and sets m_dwLength to what it
// wrote.
class CByteBuffer
{
public:
    // Allocates size bytes (zeroed); when that fails the buffer stays empty and the user is
    // told "Out of memory!". owns: whether the buffer frees them; a buffer that does not hands
    // them to the caller through Release().
    CByteBuffer(DWORD size, BOOL owns);
    // Borrows data (a null pointer gives length 0).
    CByteBuffer(BYTE *data, DWORD length);
    virtual ~CByteBuffer();
    CByteBuffer(const CByteBuffer &) = delete;
    CByteBuffer &operator=(const CByteBuffer &) = delete;

    DWORD Capacity() const { return m_dwCapacity; }
    // The bytes, which the caller owns from now on (for a buffer that did not own them).
    BYTE *Release();

    BYTE *m_pData = nullptr;
    DWORD m_dwLength = 0;
    BOOL m_bOwns = FALSE;

private:
    DWORD m_dwCapacity = 0;
};
