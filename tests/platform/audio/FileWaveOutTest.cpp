// The file device, the tests' sound card.
#include "platform/audio/FileWaveOut.h"

#include "platform/audio/SoundOut.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// Counts up through the bytes, then ends the playback.
struct Counter
{
    std::atomic<int> next{0};
    int total = 0;
    static void Fill(CByteBuffer &buffer, void *context)
    {
        auto *self = static_cast<Counter *>(context);
        DWORD n = 0;
        while (n < buffer.Capacity() && self->next < self->total)
            buffer.m_pData[n++] = BYTE(self->next++ % 251);
        buffer.m_dwLength = n;
    }
};

} // namespace

TEST(FileWaveOut, PlaysTheBuffersInTheOrderTheyWereFilled)
{
    TempFolder dir;
    Counter counter;
    counter.total = 9500; // four full buffers and a short one
    auto *device = new CFileWaveOut(dir.file(u"out.pcm"_qs), false);
    CSoundOut out([device] { return std::unique_ptr<IWaveOut>(device); });
    out.SetDataSource(&Counter::Fill, &counter);
    ASSERT_TRUE(out.start());
    ASSERT_TRUE(WaitUntil([&] { return !out.IsPlaying() && !out.IsDeviceOpen(); }));
    EXPECT_EQ(device->OpenedFormat(), CWaveFormat().m_wfx);

    // A device hands buffers back at once: they can come back while start still fills the
    // others. The end of the data stops the player, which drops what the device had not played
    // yet; the three first buffers always play.
    const QByteArray played = dir.read(u"out.pcm"_qs);
    ASSERT_GE(played.size(), 6000);
    ASSERT_LE(played.size(), 9500);
    for (int i = 0; i < played.size(); ++i)
        ASSERT_EQ(uchar(played[i]), i % 251) << "at " << i;
}

TEST(FileWaveOut, ResetHandsEveryBufferBackBeforeItReturns)
{
    // Paced: each buffer of 2000 bytes would hold the device for about 90 ms.
    CFileWaveOut device;
    std::atomic<int> back{0};
    ASSERT_EQ(device.Open(CWaveFormat().m_wfx, [&](WAVEHDR *) { ++back; }), MMSYSERR_NOERROR);
    std::vector<BYTE> data(2000);
    WAVEHDR headers[3];
    for (WAVEHDR &h : headers) {
        h.lpData = data.data();
        h.dwBufferLength = 2000;
        ASSERT_EQ(device.Prepare(&h), MMSYSERR_NOERROR);
        ASSERT_EQ(device.Write(&h), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(device.Unprepare(&headers[2]), WAVERR_STILLPLAYING);
    EXPECT_EQ(device.Close(), WAVERR_STILLPLAYING);
    ASSERT_EQ(device.Reset(), MMSYSERR_NOERROR);
    EXPECT_EQ(back.load(), 3);
    for (WAVEHDR &h : headers) {
        EXPECT_TRUE(h.dwFlags & WHDR_DONE);
        EXPECT_EQ(device.Unprepare(&h), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(device.Close(), MMSYSERR_NOERROR);
    EXPECT_EQ(device.Write(&headers[0]), MMSYSERR_INVALHANDLE);
}

TEST(FileWaveOut, RefusesWhatItCannotPlay)
{
    CFileWaveOut device;
    WAVEFORMATEX bad = CWaveFormat().m_wfx;
    bad.wBitsPerSample = 12;
    EXPECT_EQ(device.Open(bad, {}), WAVERR_BADFORMAT);
    device.SetOpenResult(MMSYSERR_NODRIVER);
    EXPECT_EQ(device.Open(CWaveFormat().m_wfx, {}), MMSYSERR_NODRIVER);
    EXPECT_FALSE(device.ErrorText(MMSYSERR_NODRIVER).isEmpty());
}
