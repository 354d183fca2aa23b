#pragma once

#include <cstddef>
#include <mutex>

// Memory for many small objects of one size, taken from large blocks and kept for reuse: a
// list of 100,000 fax records is made in a few blocks instead of 100,000 heap blocks, and a
// list loaded again reuses the memory of the records freed before. The blocks ask the kernel
// for transparent huge pages, so filling them costs a few page faults instead of one for
// every 4 KB. Memory is never given back to the system. Safe to use from any thread.
class CRecordPool
{
public:
    explicit CRecordPool(size_t objectSize);
    ~CRecordPool() = delete; // lives as long as the process: objects may outlive statics
    CRecordPool(const CRecordPool &) = delete;
    CRecordPool &operator=(const CRecordPool &) = delete;

    size_t ObjectSize() const { return m_size; }
    // Never null: throws std::bad_alloc as operator new does.
    void *Take();
    void Give(void *object);

private:
    void NewBlock();

    const size_t m_size;
    std::mutex m_lock;
    void *m_free = nullptr; // the freed objects, each holding the next one's address
    char *m_next = nullptr;
    char *m_end = nullptr;
};
