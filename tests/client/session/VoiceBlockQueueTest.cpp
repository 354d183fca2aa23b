#include "client/session/VoiceBlockQueue.h"

#include "platform/audio/ByteBuffer.h"
#include "platform/audio/WaveFormat.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<VoiceBlock> MakeBlock(BYTE fill, DWORD length = VoiceBlock::kBytes)
{
    auto b = std::make_unique<VoiceBlock>();
    b->length = length;
    std::fill(b->data, b->data + VoiceBlock::kBytes, fill);
    return b;
}

} // namespace

TEST(VoiceBlockQueue, ThePlayerTakesTheOldestAndHoldsTheDelayBetweenSixAndTwelve)
{
    struct Case
    {
        int queued;
        int leftAfter;
    } cases[] = {{14, 6}, {12, 11}, {13, 6}, {3, 2}, {1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.queued);
        CVoiceBlockQueue q;
        q.SetRefillWaitMs(1); // the wait after the last block is not what this case looks at
        for (int i = 0; i < c.queued; ++i)
            q.Append(MakeBlock(BYTE(i + 1)));
        BYTE out[2000];
        CByteBuffer buffer(out, sizeof out);
        q.Fill(buffer);
        EXPECT_EQ(buffer.m_dwLength, 2000u);
        EXPECT_EQ(out[0], 1) << "the oldest block is played";
        EXPECT_EQ(q.Size(), c.leftAfter);
        if (c.leftAfter == 6) {
            // The newest six are kept.
            const QByteArray kept = q.QueuedBytes();
            EXPECT_EQ(uchar(kept[0]), c.queued - 5);
        }
    }
}

TEST(VoiceBlockQueue, GivesSilenceRatherThanAnEmptyBufferAndNeverWritesPastTheBuffer)
{
    CVoiceBlockQueue q;
    BYTE out[2000];
    std::fill(std::begin(out), std::end(out), BYTE(0x55));
    CByteBuffer buffer(out, sizeof out);
    q.Fill(buffer);
    EXPECT_EQ(buffer.m_dwLength, 2000u) << "an empty queue gives a full buffer of silence";
    EXPECT_TRUE(std::all_of(std::begin(out), std::end(out), [](BYTE b) { return b == 0; }));

    // A block of no bytes would end the playback: it plays as silence.
    q.SetRefillWaitMs(1);
    q.Append(MakeBlock(7, 0));
    std::fill(std::begin(out), std::end(out), BYTE(0x55));
    q.Fill(buffer);
    EXPECT_EQ(buffer.m_dwLength, 2000u);
    EXPECT_EQ(out[0], 0);

    // A player buffer smaller than a block (another format) takes what fits.
    BYTE small[1001];
    small[1000] = 0xEE;
    CByteBuffer smallBuffer(small, 1000);
    q.Append(MakeBlock(9));
    q.Fill(smallBuffer);
    EXPECT_EQ(smallBuffer.m_dwLength, 1000u);
    EXPECT_EQ(small[999], 9);
    EXPECT_EQ(small[1000], 0xEE);

    // A short block keeps its length.
    q.Append(MakeBlock(3, 500));
    q.Fill(buffer);
    EXPECT_EQ(buffer.m_dwLength, 500u);
}

TEST(VoiceBlockQueue, AReleaseEndsTheWaitForRefill)
{
    CVoiceBlockQueue q; // the default wait of 1000 ms
    q.Release();
    q.Append(MakeBlock(1));
    BYTE out[2000];
    CByteBuffer buffer(out, sizeof out);
    q.Fill(buffer); // returns at once: a hang would end the test by its time limit
    EXPECT_EQ(out[0], 1);
}
