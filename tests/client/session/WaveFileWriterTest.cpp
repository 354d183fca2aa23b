/*
 * Saves 0, 4 and 3 data bytes through CWaveFileWriter over an existing 100-byte file, then reads
 * the result back and checks the header fields, the samples and the file's permissions.
 */
#include "client/session/WaveFileWriter.h"

#include "platform/audio/WaveFormat.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Each byte goes through uchar first: where char is signed, a byte of 0x80 or more would otherwise
// fill the higher bits with ones. at + 3 must lie inside the array.
quint32 Le32(const QByteArray &b, int at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
           | quint32(uchar(b[at + 3])) << 24;
}

} // namespace

TEST(WaveFileWriter, WritesTheRiffLayoutWithAPadByteForAnOddSize)
{
    struct Case
    {
        int bytes;
        // 46 header bytes, the data and a pad byte if the count is odd: 46 + 3 + 1 = 50, the same
        // as for 4 bytes.
        int fileSize;
    } cases[] = {{0, 46}, {4, 50}, {3, 50}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        TempFolder dir;
        const QString path = dir.file(u"r.wav"_qs);
        dir.write(u"r.wav"_qs, QByteArray(100, 'x')); // replaced, not overwritten in part
        CWaveFileWriter w;
        ASSERT_TRUE(w.Open(path, CWaveFormat().m_wfx));
        ASSERT_TRUE(w.Write("\x01\x02\x03\x04", c.bytes));
        ASSERT_TRUE(w.Close());
        const QByteArray f = dir.read(u"r.wav"_qs);
        ASSERT_EQ(f.size(), c.fileSize);
        EXPECT_EQ(f.left(4), "RIFF");
        // The RIFF size leaves out the first 8 bytes of the file but counts the pad: for 3 bytes
        // 38 + 3 + 1 = 42 = 50 - 8. The data size at 42 stays 3, without the pad.
        EXPECT_EQ(Le32(f, 4), quint32(38 + c.bytes + (c.bytes & 1)));
        EXPECT_EQ(f.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(Le32(f, 16), 18u);
        EXPECT_EQ(f.mid(20, 18), WaveFormatBytes(CWaveFormat().m_wfx));
        EXPECT_EQ(f.mid(38, 4), "data");
        EXPECT_EQ(Le32(f, 42), quint32(c.bytes));
        EXPECT_EQ(f.mid(46, c.bytes), QByteArray("\x01\x02\x03\x04", c.bytes));
        EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), 0);
    }
}
