// The player against a device that records every call and hands buffers back when the test
// says so.
#include "platform/audio/SoundOut.h"

#include "platform/ui/MessageBoxSpy.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// The state that a test shares with its RecordingWaveOut. The device's calls and the test's
// polling can come from different threads, so the methods take the lock for each access. Tests
// read fields directly only where no buffer is on its way back.
struct DeviceLog
{
    std::mutex lock;
    std::vector<DWORD> writes; // lengths written, in order
    std::deque<WAVEHDR *> held;
    // Kept from Open, so that CompleteOne can hand buffers back at a moment the test picks.
    IWaveOut::DoneCallback done;
    WAVEFORMATEX opened;
    // Any value but zero makes the matching device call fail, until the test sets it back.
    MMRESULT openResult = MMSYSERR_NOERROR;
    MMRESULT writeResult = MMSYSERR_NOERROR;
    MMRESULT unprepareResult = MMSYSERR_NOERROR;
    int opens = 0;
    int closes = 0;
    int resets = 0;

    // Hands the oldest held buffer back, as a device that has played it.
    bool CompleteOne()
    {
        WAVEHDR *h = nullptr;
        IWaveOut::DoneCallback cb;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (held.empty())
                return false;
            h = held.front();
            held.pop_front();
            cb = done;
        }
        // Called with the lock released and the header already out of the queue: the player may
        // answer with Write or Unprepare, which take the same non-recursive mutex, and Write may
        // queue this header again.
        cb(h);
        return true;
    }
    size_t Held()
    {
        std::lock_guard<std::mutex> guard(lock);
        return held.size();
    }
    int Closes()
    {
        std::lock_guard<std::mutex> guard(lock);
        return closes;
    }
    size_t Writes()
    {
        std::lock_guard<std::mutex> guard(lock);
        return writes.size();
    }
};

class RecordingWaveOut : public IWaveOut
{
public:
    explicit RecordingWaveOut(std::shared_ptr<DeviceLog> log)
        : m_log(std::move(log))
    {}
    MMRESULT Open(const WAVEFORMATEX &format, DoneCallback done) override
    {
        std::lock_guard<std::mutex> guard(m_log->lock);
        // A refused Open is not counted and keeps no callback, so opens tells successful ones
        // only.
        if (m_log->openResult)
            return m_log->openResult;
        ++m_log->opens;
        m_log->opened = format;
        m_log->done = std::move(done);
        return MMSYSERR_NOERROR;
    }
    MMRESULT Prepare(WAVEHDR *) override { return MMSYSERR_NOERROR; }
    MMRESULT Write(WAVEHDR *h) override
    {
        std::lock_guard<std::mutex> guard(m_log->lock);
        // A failed write puts nothing in held, so that buffer never comes back through the
        // callback.
        if (m_log->writeResult)
            return m_log->writeResult;
        m_log->writes.push_back(h->dwBufferLength);
        m_log->held.push_back(h);
        return MMSYSERR_NOERROR;
    }
    MMRESULT Unprepare(WAVEHDR *) override
    {
        std::lock_guard<std::mutex> guard(m_log->lock);
        return m_log->unprepareResult;
    }
    MMRESULT Reset() override
    {
        {
            // The inner block ends the lock before the loop, since CompleteOne locks the mutex
            // itself.
            std::lock_guard<std::mutex> guard(m_log->lock);
            ++m_log->resets;
        }
        // Drains the queue oldest first until CompleteOne finds it empty, so each callback has run
        // before Reset returns.
        while (m_log->CompleteOne()) {
        }
        return MMSYSERR_NOERROR;
    }
    MMRESULT Close() override
    {
        std::lock_guard<std::mutex> guard(m_log->lock);
        ++m_log->closes;
        return MMSYSERR_NOERROR;
    }
    // A fixed text lets the tests compare whole error messages.
    QString ErrorText(MMRESULT) override { return u"x"_qs; }

private:
    std::shared_ptr<DeviceLog> m_log;
};

// A data source that hands out lengths from a script (then the full buffer) and counts calls.
struct Source
{
    std::mutex lock;
    // Each call takes one length from the front. With an empty script m_dwLength stays as the
    // player set it, which is how the full 2000 bytes come about.
    std::deque<DWORD> lengths;
    int calls = 0;

    static void Fill(CByteBuffer &buffer, void *context)
    {
        auto *self = static_cast<Source *>(context);
        std::lock_guard<std::mutex> guard(self->lock);
        ++self->calls;
        if (!self->lengths.empty()) {
            buffer.m_dwLength = self->lengths.front();
            self->lengths.pop_front();
        }
    }
    int Calls()
    {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
};

class SoundOutTest : public ::testing::Test
{
protected:
    std::shared_ptr<DeviceLog> m_log = std::make_shared<DeviceLog>();
    WaveOutFactory Factory()
    {
        // The lambda holds its own reference to the log, so every device it makes writes to the
        // same one and the counts add up over several players in a test.
        return [log = m_log] { return std::make_unique<RecordingWaveOut>(log); };
    }
};

} // namespace

TEST(WaveFormat, SettersRecomputeAlignmentAndRate)
{
    const CWaveFormat voice;
    // One channel of 16 bits makes a 2-byte frame, and 11025 frames a second make 22050 bytes.
    EXPECT_EQ(voice.m_wfx, (WAVEFORMATEX{1, 1, 11025, 22050, 2, 16, 0}));
    EXPECT_EQ(voice.m_nSamplesPerBuffer, 1000u);
    EXPECT_EQ(WaveFormatBytes(voice.m_wfx).toHex(),
              QByteArray("01000100112b0000225600000200100000"
                         "00"));

    struct Case
    {
        // The alignment is channels * bits / 8 and the byte rate is that times the sample rate: 2
        // * 16 / 8 = 4 and 4 * 11025 = 44100.
        WORD channels, bits;
        DWORD rate;
        WORD align;
        DWORD bytesPerSec;
    } cases[] = {{2, 16, 11025, 4, 44100}, {1, 8, 8000, 1, 8000}, {2, 8, 22050, 2, 44100}};
    for (const Case &c : cases) {
        CWaveFormat f;
        f.SetChannels(c.channels);
        f.SetBitsPerSample(c.bits);
        f.SetSamplesPerSec(c.rate);
        EXPECT_EQ(f.m_wfx.nBlockAlign, c.align);
        EXPECT_EQ(f.m_wfx.nAvgBytesPerSec, c.bytesPerSec);
    }
}

TEST_F(SoundOutTest, StartNeedsASourceAndRefusesASecondStart)
{
    CSoundOut out(Factory());
    Source source;
    EXPECT_FALSE(out.start());
    out.SetDataSource(&Source::Fill, nullptr);
    EXPECT_FALSE(out.start()) << "no context";
    out.SetDataSource(&Source::Fill, &source);

    // The three buffers are filled and written before start returns, so the checks below need no
    // waiting. Nothing is completed here, so the log stays still while it is read.
    ASSERT_TRUE(out.start());
    EXPECT_FALSE(out.start());
    // The voice format: three buffers of 1000 samples of 2 bytes.
    EXPECT_EQ(m_log->writes, (std::vector<DWORD>{2000, 2000, 2000}));
    EXPECT_EQ(m_log->opened, CWaveFormat().m_wfx);
    EXPECT_EQ(m_log->opens, 1);
    EXPECT_EQ(out.BuffersQueued(), 3);
}

TEST_F(SoundOutTest, ReturnedBuffersAreRefilledUntilStopThenTheDeviceClosesOnce)
{
    CSoundOut out(Factory());
    Source source;
    // Starting uses up the first three lengths; the refill after the first returned buffer gets
    // the 1200.
    source.lengths = {2000, 2000, 2000, 1200};
    out.SetDataSource(&Source::Fill, &source);
    ASSERT_TRUE(out.start());

    ASSERT_TRUE(m_log->CompleteOne());
    ASSERT_TRUE(WaitUntil([&] { return m_log->Writes() == 4; }));
    EXPECT_EQ(m_log->writes.back(), 1200u) << "queued again with the length the source gave";
    EXPECT_EQ(source.Calls(), 4);

    out.stop();
    EXPECT_FALSE(out.IsPlaying());
    // The other buffers are released on the player's side after stop returns, so the close has to
    // be waited for.
    ASSERT_TRUE(WaitUntil([&] { return m_log->Closes() == 1 && out.BuffersQueued() == 0; }));
    EXPECT_FALSE(out.IsDeviceOpen());
    EXPECT_EQ(source.Calls(), 4) << "returns after the stop are freed, not refilled";
    EXPECT_EQ(m_log->Closes(), 1);
}

TEST_F(SoundOutTest, ASourceWithNoMoreDataEndsThePlayback)
{
    CMessageBoxSpy boxes;
    CSoundOut out(Factory());
    Source source;
    // A length of 0 means the end of the data. It is the fourth answer, given when the first
    // buffer comes back, so that buffer is not written again and the count of writes stays at 3.
    source.lengths = {2000, 2000, 2000, 0};
    out.SetDataSource(&Source::Fill, &source);
    ASSERT_TRUE(out.start());

    ASSERT_TRUE(m_log->CompleteOne());
    ASSERT_TRUE(WaitUntil([&] { return !out.IsPlaying(); }));
    // The stop hands the other two back; the device closes with the last of them.
    ASSERT_TRUE(WaitUntil([&] { return m_log->Closes() == 1 && out.BuffersQueued() == 0; }));
    EXPECT_EQ(m_log->Writes(), 3u);
    EXPECT_EQ(boxes.Count(), 0u);

    // Idle again: a new start opens the device anew.
    source.lengths.clear();
    ASSERT_TRUE(out.start());
    EXPECT_EQ(m_log->opens, 2);
}

TEST_F(SoundOutTest, ErrorsAreShownAndLeaveNoDeviceOpen)
{
    CMessageBoxSpy boxes;
    Source source;
    {
        // The message prints the code in hexadecimal, so 0x20 shows as 20. Each block has a new
        // player but shares the log and the box spy, so their counts carry on from block to block.
        m_log->openResult = 0x20;
        CSoundOut out(Factory());
        out.SetDataSource(&Source::Fill, &source);
        EXPECT_FALSE(out.start());
        EXPECT_FALSE(out.IsPlaying());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, u"WAVEOUT:20:x in start()"_qs);
    }
    {
        // Not one buffer could be written: nothing would ever come back to close the device.
        m_log->openResult = MMSYSERR_NOERROR;
        m_log->writeResult = MMSYSERR_NOMEM;
        CSoundOut out(Factory());
        out.SetDataSource(&Source::Fill, &source);
        EXPECT_FALSE(out.start());
        EXPECT_FALSE(out.IsPlaying());
        EXPECT_FALSE(out.IsDeviceOpen());
        // The first block never got a device open, so this is the first close in the log.
        EXPECT_EQ(m_log->Closes(), 1);
        // One box from the block before and one for each of the three failed writes; index 1 is
        // the first of these.
        ASSERT_EQ(boxes.Count(), 4u);
        EXPECT_EQ(boxes.Calls()[1].text, u"WAVEOUT:7:x in AddOutputBufferToQueue()"_qs);
    }
    {
        // A buffer that cannot be unprepared is ours all the same: the device still closes.
        m_log->writeResult = MMSYSERR_NOERROR;
        m_log->unprepareResult = WAVERR_STILLPLAYING;
        CSoundOut out(Factory());
        out.SetDataSource(&Source::Fill, &source);
        ASSERT_TRUE(out.start());
        out.stop();
        ASSERT_TRUE(WaitUntil([&] { return m_log->Closes() == 2 && out.BuffersQueued() == 0; }));
        // Four boxes so far and one for each of the three buffers whose Unprepare fails, so index
        // 4 is the first of the new ones.
        ASSERT_TRUE(WaitUntil([&] { return boxes.Count() == 7u; }));
        EXPECT_EQ(boxes.Calls()[4].text, u"WAVEOUT:21:x in OnWOM_DONE()"_qs);
    }
}

TEST_F(SoundOutTest, BuffersStillOutWhenTheThreadEndsAreTakenBackByTheDestructor)
{
    // Declared outside the block so that it outlives the player that calls it.
    Source source;
    {
        CSoundOut out(Factory());
        out.SetDataSource(&Source::Fill, &source);
        ASSERT_TRUE(out.start());
        // Ends the player's thread without a stop, so the three buffers stay with the device and
        // it is still open after the join.
        out.PostThreadMessage(WM_QUIT, 0, 0);
        ASSERT_EQ(out.Join(10000), WAIT_OBJECT_0);
        EXPECT_TRUE(out.IsDeviceOpen());
    }
    EXPECT_EQ(m_log->Closes(), 1);
    // Only Reset or a test's own CompleteOne empties this queue, so zero shows that the destructor
    // reset the device.
    EXPECT_EQ(m_log->Held(), 0u);
}
