/*
 * Keeps a wave device fed from a data source through three blocks that circulate between them.
 * start fills and queues the blocks on the caller's thread; after that each block comes back as a
 * posted message, and OnWOM_DONE, on the player's own thread, refills and requeues it or frees it.
 * m_bPlaying decides between the two, and m_nBuffersQueued tells when the device can be closed.
 * Where locks are nested, the order is m_fillLock, m_deviceLock, m_blocksLock.
 */
#include "SoundOut.h"

#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <new>

void ShowMessageF(QStringView text)
{
    MessageBox(0, text.toString(), QString(), MB_OK | MB_ICONWARNING);
}

CSoundOut::CSoundOut(WaveOutFactory factory)
    : m_factory(std::move(factory))
{
    m_bAutoDelete = FALSE;
    CreateThread();
}

CSoundOut::~CSoundOut()
{
    if (m_bPlaying)
        stop();
    // The handlers use the device and the blocks: the thread goes before them.
    StopBeforeDestruction();
    // Taken only now: stop and the thread's handlers lock m_deviceLock themselves, so holding it
    // earlier would deadlock.
    std::lock_guard<std::mutex> guard(m_deviceLock);
    if (m_device && m_bDeviceOpen) {
        // Returns that came after the thread's end were never taken: take the device back.
        m_device->Reset();
        m_device->Close();
        m_bDeviceOpen = false;
    }
    // Members are destroyed in reverse order, which would free m_blocks before the device.
    // Resetting it here lets the device go while the headers it was given still exist.
    m_device.reset();
}

BOOL CSoundOut::InitInstance()
{
    return TRUE;
}

void CSoundOut::OnThreadMessage(MSG &msg)
{
    if (msg.message == MM_WOM_DONE)
        OnWOM_DONE(reinterpret_cast<WAVEHDR *>(msg.lParam));
}

bool CSoundOut::IsDeviceOpen() const
{
    std::lock_guard<std::mutex> guard(m_deviceLock);
    return m_bDeviceOpen;
}

// The caller holds m_deviceLock. The code is printed in hex: with no device, MMSYSERR_NODRIVER
// gives "WAVEOUT:6: in start()".
void CSoundOut::Report(MMRESULT code, QStringView place)
{
    const QString text = m_device ? m_device->ErrorText(code).left(100) : QString();
    m_reports.push_back(wformat(u"WAVEOUT:%x:%s %s", unsigned(code), text, place));
}

void CSoundOut::ShowReports()
{
    std::vector<QString> reports;
    {
        std::lock_guard<std::mutex> guard(m_deviceLock);
        // The swap empties the shared list, so a report is shown once even when both threads
        // arrive here.
        reports.swap(m_reports);
    }
    for (const QString &text : reports)
        ShowMessageF(text);
}

BOOL CSoundOut::start(const WAVEFORMATEX *format)
{
    if (m_bPlaying || !m_pDataSource.load() || !m_pContext.load())
        return FALSE;
    if (format)
        m_wfx = *format;
    {
        std::unique_lock<std::mutex> guard(m_deviceLock);
        if (!m_device && m_factory)
            m_device = m_factory();
        if (!m_device) {
            Report(MMSYSERR_NODRIVER, u"in start()");
            guard.unlock();
            ShowReports();
            return FALSE;
        }
        if (!m_bDeviceOpen) {
            // The callback can run inside Reset while m_deviceLock is held, so it must not take
            // that lock. It only posts, and the work is done later in OnWOM_DONE.
            const MMRESULT r = m_device->Open(m_wfx, [this](WAVEHDR *header) {
                // A return that finds the thread gone stays with the blocks the destructor frees.
                PostThreadMessage(MM_WOM_DONE, 0, reinterpret_cast<LPARAM>(header));
            });
            if (r != MMSYSERR_NOERROR) {
                Report(r, u"in start()");
                guard.unlock();
                ShowReports();
                return FALSE;
            }
            m_bDeviceOpen = true;
        }
        // Set before the first write: a block that comes back while start is still queuing must be
        // refilled, not freed.
        m_bPlaying = true;
    }
    // With the default format this is 1000 * 2 = 2000 bytes, about 91 ms of sound per block.
    const DWORD size = m_nSamplesPerBuffer * m_wfx.nBlockAlign;
    int queued = 0;
    std::unique_lock<std::mutex> filling(m_fillLock);
    for (int i = 0; i < 3; ++i) {
        auto block = std::make_unique<Block>();
        block->data.reset(new (std::nothrow) BYTE[size]());
        if (!block->data) {
            ShowMessageF(u"Out of memory!");
            // A missing block is tolerated: start succeeds with at least one block queued.
            continue;
        }
        block->capacity = size;
        block->header.lpData = block->data.get();
        // OnWOM_DONE gets only the header and finds its block again through dwUser.
        block->header.dwUser = block.get();
        Block *raw = block.get();
        {
            std::lock_guard<std::mutex> guard(m_blocksLock);
            m_blocks.push_back(std::move(block));
        }
        // An empty first fill is still queued; only a refill takes length 0 as the end.
        raw->header.dwBufferLength = Fill(raw);
        std::lock_guard<std::mutex> guard(m_deviceLock);
        if (AddOutputBufferToQueue(raw))
            ++queued;
    }
    // Released before any message box, which would otherwise hold up the refills for as long as it
    // is open.
    filling.unlock();
    if (queued == 0) {
        // Nothing in flight would ever come back to close the device.
        {
            std::lock_guard<std::mutex> guard(m_deviceLock);
            // Cleared first, because CloseWhenDrainedLocked does nothing while m_bPlaying is set.
            m_bPlaying = false;
            CloseWhenDrainedLocked();
        }
        ShowReports();
        return FALSE;
    }
    ShowReports();
    return TRUE;
}

DWORD CSoundOut::Fill(Block *block)
{
    CByteBuffer buffer(block->data.get(), block->capacity);
    if (DataSource source = m_pDataSource.load())
        source(buffer, m_pContext.load());
    // Limits what the source claims to have written: 3000 reported for a 2000-byte block counts as
    // 2000.
    return std::min(buffer.m_dwLength, block->capacity);
}

// On failure the block is already destroyed, so the caller must not touch it again.
bool CSoundOut::AddOutputBufferToQueue(Block *block)
{
    WAVEHDR *header = &block->header;
    header->dwFlags = 0;
    MMRESULT r = m_device->Prepare(header);
    if (r != MMSYSERR_NOERROR) {
        Report(r, u"in AddOutputBufferToQueue()");
        FreeBlock(block);
        return false;
    }
    // Counted before the write: the device may hand it back before Write returns.
    m_nBuffersQueued.fetch_add(1);
    r = m_device->Write(header);
    if (r != MMSYSERR_NOERROR) {
        m_nBuffersQueued.fetch_sub(1);
        Report(r, u"in AddOutputBufferToQueue()");
        m_device->Unprepare(header);
        FreeBlock(block);
        return false;
    }
    return true;
}

void CSoundOut::OnWOM_DONE(WAVEHDR *header)
{
    if (!header)
        return;
    Block *block = static_cast<Block *>(header->dwUser);
    bool refill = false;
    {
        std::lock_guard<std::mutex> guard(m_deviceLock);
        const MMRESULT r = m_device ? m_device->Unprepare(header) : MMSYSERR_INVALHANDLE;
        // The block leaves the count here and is counted again only when requeued. While it is
        // being refilled, a stop can therefore find the count at zero and close the device.
        m_nBuffersQueued.fetch_sub(1);
        if (r != MMSYSERR_NOERROR) {
            // The buffer is ours again either way: keeping it would keep the device open.
            Report(r, u"in OnWOM_DONE()");
            FreeBlock(block);
            CloseWhenDrainedLocked();
        } else {
            refill = m_bPlaying;
            if (!refill) {
                FreeBlock(block);
                CloseWhenDrainedLocked();
            }
        }
    }
    if (refill) {
        // The data source may wait for data: it runs without the lock, so that a stop from the
        // owner does not wait for it.
        std::lock_guard<std::mutex> filling(m_fillLock);
        const DWORD length = Fill(block);
        std::lock_guard<std::mutex> guard(m_deviceLock);
        // m_bPlaying is read again because a stop may have come while the source ran without the
        // device lock. The fresh samples are then dropped with their block.
        if (length > 0 && m_bPlaying) {
            block->header.dwBufferLength = length;
            AddOutputBufferToQueue(block);
        } else {
            if (length == 0 && m_bPlaying) {
                // The data source has no more: the end of the playback.
                m_bPlaying = false;
                // Makes the device hand back the other blocks. Their messages find m_bPlaying
                // false, so each is freed and the last one closes the device.
                const MMRESULT r = m_device->Reset();
                if (r != MMSYSERR_NOERROR)
                    Report(r, u"in stop()");
            }
            FreeBlock(block);
            CloseWhenDrainedLocked();
        }
    }
    ShowReports();
}

void CSoundOut::stop()
{
    {
        std::lock_guard<std::mutex> guard(m_deviceLock);
        if (!m_bPlaying)
            return;
        // Changed under the lock that OnWOM_DONE holds when it reads the flag. With three blocks
        // in flight, Reset returns all three, the count falls to 0 as their messages are handled,
        // and the last closes the device.
        m_bPlaying = false;
        if (m_device && m_bDeviceOpen) {
            const MMRESULT r = m_device->Reset();
            if (r != MMSYSERR_NOERROR)
                Report(r, u"in stop()");
        }
        // Nothing was in flight: no return will come to close the device.
        CloseWhenDrainedLocked();
    }
    ShowReports();
}

void CSoundOut::CloseWhenDrainedLocked()
{
    if (m_nBuffersQueued.load() > 0 || m_bPlaying || !m_bDeviceOpen || !m_device)
        return;
    const MMRESULT r = m_device->Close();
    if (r != MMSYSERR_NOERROR) {
        Report(r, u"in stop()");
        // m_bDeviceOpen stays true after a failed Close, so a later call or the destructor tries
        // again.
        return;
    }
    m_bDeviceOpen = false;
}

// Erasing the owning pointer destroys the header and the samples together, so the device must be
// finished with both. An unknown block is ignored.
void CSoundOut::FreeBlock(Block *block)
{
    std::lock_guard<std::mutex> guard(m_blocksLock);
    auto it = std::find_if(m_blocks.begin(), m_blocks.end(), [block](const auto &b) {
        return b.get() == block;
    });
    if (it != m_blocks.end())
        m_blocks.erase(it);
}
