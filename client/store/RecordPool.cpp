#include "client/store/RecordPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// One huge page of the x86-64 and arm64 kernels.
constexpr size_t kBlock = size_t(2) << 20;

// A block aligned to its size, so that the kernel can back it with one huge page; plain
// memory where the kernel gives none.
char *MapBlock()
{
    void *p = mmap(nullptr, 2 * kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kBlock - 1) & ~(kBlock - 1);
    if (aligned > start)
        munmap(p, aligned - start);
    if (const uintptr_t tail = start + 2 * kBlock - (aligned + kBlock))
        munmap(reinterpret_cast<void *>(aligned + kBlock), tail);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void *>(aligned), kBlock, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<char *>(aligned);
}

} // namespace

CRecordPool::CRecordPool(size_t objectSize)
    : m_size((std::max(objectSize, sizeof(void *)) + alignof(std::max_align_t) - 1)
             & ~(alignof(std::max_align_t) - 1))
{}

void *CRecordPool::Take()
{
    std::lock_guard guard(m_lock);
    if (m_free) {
        void *object = m_free;
        m_free = *static_cast<void **>(object);
        return object;
    }
    if (size_t(m_end - m_next) < m_size)
        NewBlock();
    void *object = m_next;
    m_next += m_size;
    return object;
}

void CRecordPool::Give(void *object)
{
    if (!object)
        return;
    std::lock_guard guard(m_lock);
    *static_cast<void **>(object) = m_free;
    m_free = object;
}

void CRecordPool::NewBlock()
{
    char *block = MapBlock();
    if (!block)
        throw std::bad_alloc();
    m_next = block;
    m_end = block + kBlock;
}
