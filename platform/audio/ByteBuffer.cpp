/*
 * Allocates or borrows a block of bytes and frees it only when owned.
 */
#include "ByteBuffer.h"

#include "SoundOut.h"

#include <new>

CByteBuffer::CByteBuffer(DWORD size, BOOL owns)
    : m_bOwns(owns)
{
    // A failed allocation gives null instead of throwing, and length and capacity stay 0.
    m_pData = new (std::nothrow) BYTE[size]();
    if (!m_pData) {
        ShowMessageF(u"Out of memory!");
        return;
    }
    m_dwLength = size;
    m_dwCapacity = size;
}

CByteBuffer::CByteBuffer(BYTE *data, DWORD length)
    : m_pData(data)
    , m_dwLength(data ? length : 0)
    , m_bOwns(FALSE)
    , m_dwCapacity(data ? length : 0)
{}

CByteBuffer::~CByteBuffer()
{
    if (m_bOwns)
        delete[] m_pData;
}

BYTE *CByteBuffer::Release()
{
    BYTE *data = m_pData;
    // With the pointer cleared, the destructor frees nothing, even for an owning buffer.
    m_pData = nullptr;
    m_dwLength = 0;
    m_dwCapacity = 0;
    return data;
}
