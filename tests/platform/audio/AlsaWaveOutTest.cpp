// ALSA's "null" PCM as a smoke test of the ALSA path on a machine without a sound card.
#include "platform/audio/AlsaWaveOut.h"

#include "platform/audio/WaveFormat.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

} // namespace

// A buffer is written and must come back through the callback given to Open before Reset and Close
// are tried, so both run with nothing left queued.
TEST(AlsaWaveOut, PlaysOnTheNullDevice)
{
    CAlsaWaveOut device(u"null"_qs);
    std::atomic<int> back{0};
    const MMRESULT r = device.Open(CWaveFormat().m_wfx, [&](WAVEHDR *) { ++back; });
    // A failed Open is a skip, not a failure: the null device depends on the machine's ALSA setup.
    if (r != MMSYSERR_NOERROR)
        GTEST_SKIP() << "ALSA has no null device here: " << device.ErrorText(r).toStdString();
    std::vector<BYTE> data(2000);
    WAVEHDR h;
    h.lpData = data.data();
    h.dwBufferLength = 2000;
    ASSERT_EQ(device.Prepare(&h), MMSYSERR_NOERROR);
    ASSERT_EQ(device.Write(&h), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitUntil([&] { return back == 1; }));
    EXPECT_EQ(device.Reset(), MMSYSERR_NOERROR);
    EXPECT_EQ(device.Close(), MMSYSERR_NOERROR);
}

TEST(AlsaWaveOut, AMissingCardFailsAtOnceWithItsReason)
{
    CAlsaWaveOut device(u"hw:99"_qs);
    // The empty callback is enough, because an Open that fails never has a buffer to hand back.
    const MMRESULT r = device.Open(CWaveFormat().m_wfx, {});
    EXPECT_NE(r, MMSYSERR_NOERROR);
    EXPECT_FALSE(device.ErrorText(r).isEmpty());
}
