/*
 * Blocks pass by ownership from Append() through the deque to Fill(), with one mutex over the
 * deque and the release flag. Append() and Release() both signal m_grown, the condition Fill()
 * waits on when it has taken the last block. Release() is final, since nothing clears its flag.
 */
#include "VoiceBlockQueue.h"

#include "platform/audio/ByteBuffer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

int CVoiceBlockQueue::Append(std::unique_ptr<VoiceBlock> block)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_blocks.push_back(std::move(block));
    m_grown.notify_all();
    return int(m_blocks.size());
}

int CVoiceBlockQueue::Size() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_blocks.size());
}

QByteArray CVoiceBlockQueue::QueuedBytes() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    QByteArray out;
    for (const auto &b : m_blocks)
        out.append(reinterpret_cast<const char *>(b->data), qsizetype(b->length));
    return out;
}

void CVoiceBlockQueue::Clear()
{
    // Declared before the guard and so destroyed after it: the blocks are freed once the lock is
    // already open.
    std::deque<std::unique_ptr<VoiceBlock>> gone;
    std::lock_guard<std::mutex> guard(m_lock);
    gone.swap(m_blocks);
}

void CVoiceBlockQueue::Release()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_released = true;
    m_grown.notify_all();
}

void CVoiceBlockQueue::Fill(CByteBuffer &buffer)
{
    const DWORD capacity = buffer.Capacity();
    std::unique_ptr<VoiceBlock> block;
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // A queue that is empty on entry causes no wait; silence goes out at once.
        if (!m_blocks.empty()) {
            block = std::move(m_blocks.front());
            m_blocks.pop_front();
            if (m_blocks.empty()) {
                // The wait gives up the lock, so Append() can get in. Its outcome is not looked
                // at: the block already taken is played even after a timeout.
                m_grown.wait_for(guard, std::chrono::milliseconds(m_refillWaitMs), [this] {
                    return m_released || int(m_blocks.size()) >= kStartBlocks;
                });
            } else if (int(m_blocks.size()) >= kTrimBlocks) {
                // With 13 blocks queued, one is taken, 12 remain and the six oldest of those are
                // dropped.
                while (int(m_blocks.size()) > kStartBlocks)
                    m_blocks.pop_front();
            }
        }
    }
    if (!block || block->length == 0) {
        // Silence over the whole buffer keeps the player going.
        if (buffer.m_pData)
            std::memset(buffer.m_pData, 0, capacity);
        buffer.m_dwLength = capacity;
        return;
    }
    // The buffer holds 1000 samples of the player's format; with a smaller one the block is
    // cut rather than written past its end.
    const DWORD n = std::min(block->length, capacity);
    std::memcpy(buffer.m_pData, block->data, n);
    buffer.m_dwLength = n;
}
