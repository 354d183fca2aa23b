#pragma once

#include "WaveOut.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The part that every device shares: the queue of written buffers and the writer thread that
// plays them one after the other and hands each back. A subclass only opens, plays and closes.
class CQueuedWaveOut : public IWaveOut
{
public:
    ~CQueuedWaveOut() override;

    MMRESULT Open(const WAVEFORMATEX &format, DoneCallback done) override;
    MMRESULT Prepare(WAVEHDR *header) override;
    MMRESULT Write(WAVEHDR *header) override;
    MMRESULT Unprepare(WAVEHDR *header) override;
    MMRESULT Reset() override;
    MMRESULT Close() override;
    QString ErrorText(MMRESULT code) override;

    // The format of the last successful Open.
    WAVEFORMATEX OpenedFormat() const;

protected:
    CQueuedWaveOut() = default;
    // Subclasses call this in their destructor, before their own members go.
    void Shutdown();

    virtual MMRESULT OpenDevice(const WAVEFORMATEX &format) = 0;
    // Plays one buffer on the writer thread; returns early once aborting() holds.
    virtual void PlayBlock(const BYTE *data, DWORD length) = 0;
    // Throws away what the device still plays; the writer is idle meanwhile.
    virtual void DropDevice() {}
    virtual void CloseDevice() = 0;
    // A device's own text for the last error, empty when it has none.
    virtual QString DeviceErrorText() { return {}; }

    bool aborting() const { return m_bAbort.load(); }
    // Waits up to ms, less when a reset or a close comes. For devices that pace themselves.
    void WaitUnlessAborted(int ms);

private:
    void WriterLoop();

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<WAVEHDR *> m_queue;
    DoneCallback m_done;
    WAVEFORMATEX m_format;
    std::thread m_writer;
    bool m_open = false;
    bool m_busy = false;      // the writer plays a buffer or hands it back
    bool m_resetting = false; // the writer takes no new buffer
    bool m_quit = false;
    std::atomic<bool> m_bAbort{false};
};
