/*
 * Plays caller-owned buffers in order on a writer thread and reports each one through the callback
 * given to Open. A header goes through Prepare, Write, the callback and Unprepare; Reset hands
 * back everything still queued, and Close works only once nothing is queued or in play. m_lock
 * guards the queue and the state flags, and m_wake signals every change of them. Device calls that
 * play and callbacks run without the lock, so a callback may write the next buffer.
 */
#include "QueuedWaveOut.h"

CQueuedWaveOut::~CQueuedWaveOut() = default;

// Meant for the destructors of derived classes: Reset and Close call virtual device methods, which
// no longer reach the derived class once the base destructor runs.
void CQueuedWaveOut::Shutdown()
{
    bool open;
    {
        // Released again before Reset and Close, which take this non-recursive lock themselves.
        std::lock_guard<std::mutex> guard(m_lock);
        open = m_open;
    }
    if (open) {
        Reset();
        Close();
    }
}

MMRESULT CQueuedWaveOut::Open(const WAVEFORMATEX &format, DoneCallback done)
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_open)
        return MMSYSERR_ERROR;
    if (format.wFormatTag != WAVE_FORMAT_PCM || format.nChannels == 0 || format.nBlockAlign == 0
        || format.nSamplesPerSec == 0
        || (format.wBitsPerSample != 8 && format.wBitsPerSample != 16))
        return WAVERR_BADFORMAT;
    const MMRESULT r = OpenDevice(format);
    if (r != MMSYSERR_NOERROR)
        return r;
    m_format = format;
    m_done = std::move(done);
    m_open = true;
    // Close leaves both flags set, so they are cleared before the new thread starts. The thread
    // then waits for the lock until Open returns.
    m_quit = false;
    m_bAbort = false;
    m_writer = std::thread(&CQueuedWaveOut::WriterLoop, this);
    return MMSYSERR_NOERROR;
}

MMRESULT CQueuedWaveOut::Prepare(WAVEHDR *header)
{
    if (!header || (!header->lpData && header->dwBufferLength))
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_open)
        return MMSYSERR_INVALHANDLE;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT CQueuedWaveOut::Write(WAVEHDR *header)
{
    if (!header)
        return MMSYSERR_INVALPARAM;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_open)
        return MMSYSERR_INVALHANDLE;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    // WHDR_INQUEUE stays set until the buffer is handed back, and Unprepare refuses the header for
    // as long.
    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    m_queue.push_back(header);
    m_wake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT CQueuedWaveOut::Unprepare(WAVEHDR *header)
{
    if (!header)
        return MMSYSERR_INVALPARAM;
    // An open device is not required, so headers can still be unprepared after Close.
    std::lock_guard<std::mutex> guard(m_lock);
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT CQueuedWaveOut::Reset()
{
    std::deque<WAVEHDR *> back;
    DoneCallback done;
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (!m_open)
            return MMSYSERR_INVALHANDLE;
        // Keeps the writer from taking the next buffer when it finishes the current one, while
        // m_bAbort cuts that one short.
        m_resetting = true;
        m_bAbort = true;
        m_wake.notify_all();
        // The buffer in the writer's hands comes back through the writer itself.
        m_wake.wait(guard, [this] { return !m_busy; });
        DropDevice();
        // The writer pops its buffer before it clears m_busy, so the swapped-out queue holds only
        // buffers that were never started, and none is reported twice.
        back.swap(m_queue);
        done = m_done;
    }
    // Called without the lock, as callbacks may call Write. What they queue waits in m_queue until
    // m_resetting is cleared below.
    for (WAVEHDR *h : back) {
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        if (done)
            done(h);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_resetting = false;
    m_bAbort = false;
    m_wake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT CQueuedWaveOut::Close()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_open)
            return MMSYSERR_INVALHANDLE;
        if (!m_queue.empty() || m_busy)
            return WAVERR_STILLPLAYING;
        m_quit = true;
        m_bAbort = true;
        m_wake.notify_all();
    }
    // Joined without the lock, since the writer needs it to wake up and see m_quit.
    if (m_writer.joinable() && m_writer.get_id() != std::this_thread::get_id())
        m_writer.join();
    else if (m_writer.joinable())
        m_writer.detach(); // closed from its own callback: the loop ends by itself
    std::lock_guard<std::mutex> guard(m_lock);
    CloseDevice();
    m_open = false;
    m_done = nullptr;
    return MMSYSERR_NOERROR;
}

QString CQueuedWaveOut::ErrorText(MMRESULT code)
{
    // The device's own message wins over the code; the texts below serve only when it has none.
    QString text = DeviceErrorText();
    if (text.isEmpty()) {
        switch (code) {
        case MMSYSERR_NOERROR:
            text = QStringLiteral("The command was successful.");
            break;
        case MMSYSERR_BADDEVICEID:
        case MMSYSERR_NODRIVER:
            text = QStringLiteral("No sound device is present.");
            break;
        case MMSYSERR_INVALHANDLE:
            text = QStringLiteral("The device is not open.");
            break;
        case MMSYSERR_NOMEM:
            text = QStringLiteral("Out of memory.");
            break;
        case WAVERR_BADFORMAT:
            text = QStringLiteral("The device cannot play this format.");
            break;
        case WAVERR_STILLPLAYING:
            text = QStringLiteral("Buffers are still playing.");
            break;
        case WAVERR_UNPREPARED:
            text = QStringLiteral("The buffer is not prepared.");
            break;
        default:
            text = QStringLiteral("The sound device failed.");
            break;
        }
    }
    return text.left(100);
}

WAVEFORMATEX CQueuedWaveOut::OpenedFormat() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_format;
}

void CQueuedWaveOut::WaitUnlessAborted(int ms)
{
    // Takes the lock itself, so it is for PlayBlock, which runs unlocked. The wait ends early when
    // Reset or Close sets m_bAbort and signals.
    std::unique_lock<std::mutex> guard(m_lock);
    m_wake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_bAbort.load(); });
}

void CQueuedWaveOut::WriterLoop()
{
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_quit || (!m_queue.empty() && !m_resetting); });
        if (m_quit)
            return;
        // The header stays at the front while it plays; Write only adds at the back, and Reset
        // waits for m_busy before it touches the queue.
        WAVEHDR *h = m_queue.front();
        m_busy = true;
        guard.unlock();
        PlayBlock(h->lpData, h->dwBufferLength);
        guard.lock();
        m_queue.pop_front();
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        // Copied under the lock, so the call below does not read m_done unlocked.
        DoneCallback done = m_done;
        guard.unlock();
        if (done)
            done(h);
        guard.lock();
        // Cleared only after the callback has returned, so Reset and Close cannot complete while
        // it is still running.
        m_busy = false;
        m_wake.notify_all();
    }
}
