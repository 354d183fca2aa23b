#pragma once

#include "platform/base/WinTypes.h"

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class CByteBuffer;

// One piece of the line's audio: up to 2000 bytes of 16-bit PCM.
struct VoiceBlock
{
    static constexpr int kBytes = 2000;
    DWORD length = 0;
    BYTE data[kBytes] = {};
};

// The jitter buffer between the voice socket (the user-interface thread appends) and the
// player (its thread takes). Playback starts once six blocks wait (about 0.54 s at 22,050
// bytes per second), and the delay is held between six and twelve blocks: a player that finds
// the queue empty after its block waits for six, one that finds twelve or more drops the
// oldest down to six.
class CVoiceBlockQueue
{
public:
    static constexpr int kStartBlocks = 6;
    static constexpr int kTrimBlocks = 12;

    // Appends a block; the number of blocks queued afterwards.
    int Append(std::unique_ptr<VoiceBlock> block);
    int Size() const;
    // The bytes of every queued block, oldest first.
    QByteArray QueuedBytes() const;
    void Clear();

    // The player's data source: the oldest block into buffer (at most its capacity), or a full
    // buffer of silence when nothing waits. Never a length of 0, which would end the playback.
    void Fill(CByteBuffer &buffer);

    // How long Fill waits for the queue to refill (1000 ms unless set).
    void SetRefillWaitMs(int ms) { m_refillWaitMs = ms; }
    // Ends a wait in Fill at once, and every later one: the owner is closing.
    void Release();

private:
    mutable std::mutex m_lock;
    std::condition_variable m_grown;
    std::deque<std::unique_ptr<VoiceBlock>> m_blocks;
    int m_refillWaitMs = 1000;
    bool m_released = false;
};
