#pragma once

#include "ByteBuffer.h"
#include "WaveFormat.h"
#include "WaveOut.h"
#include "platform/messages/WinThread.h"

#include <QStringView>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// Shows a player's error in a message box with the exclamation icon, printf-style (the
// system's wide dialect). From a worker thread the box is queued and the call returns at once.
void ShowMessageF(QStringView text);
template<typename... Args>
void ShowMessageF(QStringView format, const Args &...args);

// The player: a thread of its own that keeps three buffers of samples in flight on the wave
// device and refills each from the data source when the device hands it back. The data source
// runs on this thread; a buffer it leaves empty (length 0) ends the playback. After stop (or
// that end) the returned buffers are freed and the device is closed with the last one.
//
// The owner ends the thread by posting WM_QUIT to it and joining it; what the device still held
// then is freed by the destructor.
class CSoundOut : public CWinThread, public CWaveFormat
{
public:
    using DataSource = void (*)(CByteBuffer &buffer, void *context);

    // factory: the device to play on; the thread starts at once.
    explicit CSoundOut(WaveOutFactory factory = DefaultWaveOutFactory());
    ~CSoundOut() override;

    // Set by the owner before start; may be set again while playing.
    void SetDataSource(DataSource source, void *context)
    {
        m_pDataSource = source;
        m_pContext = context;
    }

    virtual void stop();
    // FALSE when already playing, without a data source or context, when the device does not
    // open, or when not one buffer could be queued. format: copied into the player's first.
    virtual BOOL start(const WAVEFORMATEX *format = nullptr);

    bool IsPlaying() const { return m_bPlaying.load(); }
    int BuffersQueued() const { return m_nBuffersQueued.load(); }
    bool IsDeviceOpen() const;

protected:
    BOOL InitInstance() override;
    void OnThreadMessage(MSG &msg) override;

private:
    struct Block
    {
        WAVEHDR header;
        std::unique_ptr<BYTE[]> data;
        DWORD capacity = 0;
    };

    // Queues a block (device lock held); false when it failed, the block is then freed.
    bool AddOutputBufferToQueue(Block *block);
    void OnWOM_DONE(WAVEHDR *header);
    // Refills a block from the data source: its new length.
    DWORD Fill(Block *block);
    void FreeBlock(Block *block);
    // Closes the device once nothing is queued and nothing plays (device lock held).
    void CloseWhenDrainedLocked();
    // Errors are noted under the device lock and shown after it is released: a box on the
    // owner's thread runs a nested event loop, in which a stop must not find the lock taken.
    void Report(MMRESULT code, QStringView place);
    void ShowReports();

    WaveOutFactory m_factory;
    std::atomic<DataSource> m_pDataSource{nullptr};
    std::atomic<void *> m_pContext{nullptr};
    // Touched by the owner (start, stop) and by this thread (the returns) at the same time.
    std::atomic<bool> m_bPlaying{false};
    std::atomic<int> m_nBuffersQueued{0};

    // Every call on the device, and the playing switch against a refill, go through this lock.
    mutable std::mutex m_deviceLock;
    std::unique_ptr<IWaveOut> m_device;
    bool m_bDeviceOpen = false;
    std::vector<QString> m_reports;

    // Held while the data source fills a buffer and it is queued, so that buffers reach the
    // device in the order they were filled: a buffer can come back while start still queues.
    std::mutex m_fillLock;

    std::mutex m_blocksLock;
    std::vector<std::unique_ptr<Block>> m_blocks;
};

#include "platform/text/WFormat.h"

template<typename... Args>
void ShowMessageF(QStringView format, const Args &...args)
{
    ShowMessageF(QStringView(wformat(format, args...)));
}
