// WAVE files: the reader's checks and the player on the file device.
#include "platform/audio/WavePlayer.h"
#include "platform/audio/FileWaveOut.h"
#include "platform/audio/WaveFile.h"

#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Appends the low n bytes of v, lowest byte first, as RIFF stores numbers: 300 in two bytes
// becomes 2C 01.
void Put(QByteArray &out, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Builds one RIFF chunk. A claimed size of zero or more replaces the true one in the header while
// the body stays as it is, which makes damaged files. An odd body gets a pad byte that the size
// does not count: "abc" claims 3 and takes 12 bytes in all.
QByteArray Chunk(const char *id, const QByteArray &body, int claimed = -1)
{
    QByteArray out(id, 4);
    Put(out, claimed < 0 ? uint32_t(body.size()) : uint32_t(claimed), 4);
    out += body;
    if (body.size() & 1)
        out.append('\0');
    return out;
}

QByteArray Fmt(int tag, int channels, int rate, int bits)
{
    QByteArray f;
    Put(f, tag, 2);
    Put(f, channels, 2);
    Put(f, rate, 4);
    Put(f, 0, 4); // byte rate and alignment are recomputed by the reader
    Put(f, 0, 2);
    Put(f, bits, 2);
    return f;
}

QByteArray Riff(const QByteArray &chunks)
{
    QByteArray out("RIFF");
    // The RIFF size leaves out its own 8-byte header but counts the 4 bytes of "WAVE".
    Put(out, uint32_t(chunks.size() + 4), 4);
    return out + "WAVE" + chunks;
}

// The pattern repeats every 251 bytes, not every 256, so data shifted by a power of two does not
// match itself.
QByteArray Samples(int n)
{
    QByteArray s;
    for (int i = 0; i < n; ++i)
        s.append(char(i % 251));
    return s;
}

TEST(WaveFile, ReadsPcmAfterOtherChunks)
{
    // An odd-length "LIST" chunk before the format: its pad byte must be skipped.
    const QByteArray data = Samples(400);
    CWaveFile wave;
    QString error;
    ASSERT_TRUE(wave.Parse(Riff(Chunk("LIST", "abc") + Chunk("fmt ", Fmt(1, 2, 8000, 16))
                                + Chunk("data", data)),
                           &error))
        << error.toStdString();
    EXPECT_EQ(wave.m_format.nChannels, 2);
    EXPECT_EQ(wave.m_format.nSamplesPerSec, 8000u);
    EXPECT_EQ(wave.m_format.nBlockAlign, 4);
    // 8000 frames of 4 bytes. Fmt wrote 0 here, so the value can only come from the reader's own
    // sum.
    EXPECT_EQ(wave.m_format.nAvgBytesPerSec, 32000u);
    EXPECT_EQ(wave.m_samples, data);
}

TEST(WaveFile, RefusesOrTrimsBadFiles)
{
    // A good mono 16-bit format with 2-byte frames, so the cases that use it fail or get trimmed
    // for their data alone.
    const QByteArray fmt = Chunk("fmt ", Fmt(1, 1, 8000, 16));
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int samples; // -1: refused
    } cases[] = {
        {"empty", {}, -1},
        {"not riff", QByteArray("RIFX\0\0\0\0WAVE", 12), -1},
        {"no data", Riff(fmt), -1},
        {"data first", Riff(Chunk("data", Samples(8)) + fmt), -1},
        {"compressed", Riff(Chunk("fmt ", Fmt(2, 1, 8000, 4)) + Chunk("data", Samples(8))), -1},
        {"24 bits", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 24)) + Chunk("data", Samples(9))), -1},
        {"no channels", Riff(Chunk("fmt ", Fmt(1, 0, 8000, 8)) + Chunk("data", Samples(8))), -1},
        {"rate 0", Riff(Chunk("fmt ", Fmt(1, 1, 0, 8)) + Chunk("data", Samples(8))), -1},
        {"short fmt", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8).left(10)) + Chunk("data", "x")), -1},
        {"empty data", Riff(fmt + Chunk("data", {})), -1},
        // Claims 1 GB but holds 10 bytes: cut to the whole frames that are there.
        {"data overclaims", Riff(fmt) + Chunk("data", Samples(11), 1 << 30).left(8 + 11), 10},
        {"huge chunk before data", Riff(fmt + Chunk("junk", "", 0x7FFFFFF0)), -1},
    };
    for (const Case &c : cases) {
        CWaveFile wave;
        EXPECT_EQ(wave.Parse(c.bytes), c.samples >= 0) << c.name;
        if (c.samples >= 0) {
            EXPECT_EQ(wave.m_samples.size(), c.samples) << c.name;
        }
    }
}

class WavePlayer : public ::testing::Test
{
protected:
    // Writes 8-bit mono, where one sample is one byte. The QFile closes as it goes out of scope,
    // so the file is complete before a player opens the path.
    QString Write(const QString &name, int rate, int samples)
    {
        const QString path = m_folder.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Riff(Chunk("fmt ", Fmt(1, 1, rate, 8)) + Chunk("data", Samples(samples))));
        return path;
    }
    QString Out() const { return m_folder.file(u"out.raw"_qs); }
    // The path is asked for when the player makes its device, through the captured fixture. The
    // players are locals of the test body and so are gone before the fixture and its folder.
    WaveOutFactory Device(bool paced)
    {
        return [this, paced] { return std::make_unique<CFileWaveOut>(Out(), paced); };
    }
    // A file that cannot be opened gives an empty array, so the comparison fails plainly.
    QByteArray Played() const
    {
        QFile f(Out());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TempFolder m_folder;
};

TEST_F(WavePlayer, PlaysTheSamplesOfTheFile)
{
    CWavePlayer player(Device(false));
    ASSERT_TRUE(player.PlayFile(Write(u"a.wav"_qs, 8000, 300), false));
    ASSERT_TRUE(WaitUntil([&] { return !player.IsPlaying(); }));
    player.Stop(); // closes the device, which flushes its file
    EXPECT_EQ(Played(), Samples(300));
}

TEST_F(WavePlayer, NoStopLeavesAPlayingSoundAlone)
{
    // Paced: 60 s at 8000 Hz keeps the device busy for the whole test.
    CWavePlayer player(Device(true));
    const QString longSound = Write(u"long.wav"_qs, 8000, 8000 * 60);
    const QString shortSound = Write(u"short.wav"_qs, 8000, 10);
    ASSERT_TRUE(player.PlayFile(longSound, false));
    EXPECT_TRUE(player.IsPlaying());
    // A refusal is reported as false, the same result as an error, so IsPlaying is checked again
    // to see that the long sound goes on.
    EXPECT_FALSE(player.PlayFile(shortSound, true));
    EXPECT_TRUE(player.IsPlaying());
    // Without the flag the long sound is cut off and the new one plays.
    EXPECT_TRUE(player.PlayFile(shortSound, false));
    // Ten samples at 8000 Hz last 1.25 ms, so this wait ends soon only if the 60 s sound was
    // really dropped.
    ASSERT_TRUE(WaitUntil([&] { return !player.IsPlaying(); }));
    // The flag refuses only while something plays; with the player idle the same call succeeds.
    EXPECT_TRUE(player.PlayFile(shortSound, true));
}

TEST_F(WavePlayer, UnreadableFileOrDeviceFails)
{
    CWavePlayer player(Device(false));
    EXPECT_FALSE(player.PlayFile(m_folder.file(u"missing.wav"_qs), false));
    EXPECT_FALSE(player.LastError().isEmpty());

    // The file is a good one here, so the failure comes from the device's refusal to open.
    CWavePlayer refused([this] {
        auto device = std::make_unique<CFileWaveOut>(Out(), false);
        device->SetOpenResult(MMSYSERR_BADDEVICEID);
        return device;
    });
    EXPECT_FALSE(refused.PlayFile(Write(u"b.wav"_qs, 8000, 10), false));
    EXPECT_FALSE(refused.IsPlaying());
}

} // namespace
