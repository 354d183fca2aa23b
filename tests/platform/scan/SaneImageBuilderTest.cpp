/*
 * Feeds hand-made frames to the builder that turns raw scanner bytes into a QImage. Each frame is
 * first announced with BeginFrame, then filled through Append, and Image gives the picture, which
 * stays null until all the colour passes it needs are in. The cases cover sample depths, line
 * padding, separate colour passes, unknown heights and frames whose figures do not add up.
 */
#include "platform/scan/SaneImageBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Frame = CSaneImageBuilder::Frame;

// Bytes per line come before pixels per line; both are ints, so swapping them still compiles. For
// example (Gray, 3, 2, 2, 8) is two lines of two pixels, each line padded to 3 bytes.
Frame MakeFrame(int format, int bpl, int ppl, int lines, int depth)
{
    Frame f;
    f.format = format;
    f.bytesPerLine = bpl;
    f.pixelsPerLine = ppl;
    f.lines = lines;
    f.depth = depth;
    return f;
}

// Gives a null image when the frame is refused. The result of Append is not passed on, so callers
// judge by the picture alone.
QImage Build(const Frame &frame, const std::vector<uchar> &bytes, int dpi = 0)
{
    CSaneImageBuilder builder;
    if (!builder.BeginFrame(frame))
        return QImage();
    builder.Append(bytes.data(), bytes.size());
    return builder.Image(dpi);
}

TEST(SaneImageBuilder, GreyFramesOfEveryDepth)
{
    // 8 bits with a padding byte at the end of each line.
    QImage grey
        = Build(MakeFrame(CSaneImageBuilder::Gray, 3, 2, 2, 8), {10, 20, 99, 30, 40, 99}, 200);
    ASSERT_EQ(grey.size(), QSize(2, 2));
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    // Row 1 starts at byte 3, so its second pixel is byte 4, which is 40. Were the padding not
    // skipped, the row would start at byte 2 and give 30.
    EXPECT_EQ(grey.pixelColor(1, 1).red(), 40);
    // 200 dpi / 0.0254 m per inch = 7874 dots per metre, rounded.
    EXPECT_EQ(grey.dotsPerMeterX(), 7874);

    // Line art: a set bit is black.
    QImage art = Build(MakeFrame(CSaneImageBuilder::Gray, 1, 3, 1, 1), {0b10100000});
    // Only the three leading bits, 1 0 1, are pixels; the other five fill up the byte.
    ASSERT_EQ(art.size(), QSize(3, 1));
    EXPECT_EQ(art.pixelColor(0, 0).red(), 0);
    EXPECT_EQ(art.pixelColor(1, 0).red(), 255);
    EXPECT_EQ(art.pixelColor(2, 0).red(), 0);

    // 16 bits in the host's order keep the upper byte.
    const uint16_t samples[2] = {0x1234, 0xABCD};
    std::vector<uchar> bytes(4);
    // Copying the samples as they lie in memory gives the host's byte order on any machine.
    std::memcpy(bytes.data(), samples, 4);
    QImage deep = Build(MakeFrame(CSaneImageBuilder::Gray, 4, 2, 1, 16), bytes);
    ASSERT_EQ(deep.size(), QSize(2, 1));
    EXPECT_EQ(deep.pixelColor(0, 0).red(), 0x12);
    EXPECT_EQ(deep.pixelColor(1, 0).red(), 0xAB);
}

TEST(SaneImageBuilder, ColourInOnePassOrThree)
{
    QImage one = Build(MakeFrame(CSaneImageBuilder::Rgb, 6, 2, 1, 8), {1, 2, 3, 4, 5, 6});
    ASSERT_EQ(one.size(), QSize(2, 1));
    EXPECT_EQ(one.pixelColor(1, 0), QColor(4, 5, 6));

    CSaneImageBuilder builder;
    const uchar red[] = {10, 11}, green[] = {20, 21}, blue[] = {30, 31};
    // Passes may come in any order.
    ASSERT_TRUE(builder.BeginFrame(MakeFrame(CSaneImageBuilder::Blue, 2, 2, 1, 8)));
    builder.Append(blue, 2);
    ASSERT_TRUE(builder.BeginFrame(MakeFrame(CSaneImageBuilder::Red, 2, 2, 1, 8)));
    builder.Append(red, 2);
    EXPECT_TRUE(builder.Image(0).isNull()); // green has not come yet
    ASSERT_TRUE(builder.BeginFrame(MakeFrame(CSaneImageBuilder::Green, 2, 2, 1, 8)));
    builder.Append(green, 2);
    const QImage three = builder.Image(0);
    ASSERT_EQ(three.size(), QSize(2, 1));
    // Pixel 1 takes the second byte of each pass: 11 from red, 21 from green, 31 from blue.
    EXPECT_EQ(three.pixelColor(1, 0), QColor(11, 21, 31));
}

TEST(SaneImageBuilder, RowsCountedWhenTheHeightIsUnknown)
{
    // Hand scanners: lines -1; a partial last row is dropped.
    QImage image = Build(MakeFrame(CSaneImageBuilder::Gray, 2, 2, -1, 8), {1, 2, 3, 4, 5, 6, 7});
    // Seven bytes at 2 per line make three whole rows; the seventh byte is the partial one.
    EXPECT_EQ(image.size(), QSize(2, 3));
}

TEST(SaneImageBuilder, DeviceDataBeyondWhatItClaimedIsRefused)
{
    struct Case
    {
        const char *name;
        Frame frame;
    };
    const Case cases[] = {
        {"line shorter than its pixels", MakeFrame(CSaneImageBuilder::Rgb, 5, 2, 1, 8)},
        {"unknown depth", MakeFrame(CSaneImageBuilder::Gray, 4, 4, 1, 4)},
        {"unknown format", MakeFrame(7, 4, 4, 1, 8)},
        {"no pixels", MakeFrame(CSaneImageBuilder::Gray, 4, 0, 1, 8)},
        {"too wide", MakeFrame(CSaneImageBuilder::Gray, 40000, 40000, 1, 8)},
        {"too many pixels", MakeFrame(CSaneImageBuilder::Gray, 30000, 30000, 30000, 8)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CSaneImageBuilder builder;
        // In the first case two RGB pixels need 6 bytes but the line claims 5. The last one would
        // ask for 30000 x 30000 = 900 million pixels.
        EXPECT_FALSE(builder.BeginFrame(c.frame));
        const uchar byte = 0;
        // A refused frame must leave the builder taking no data, even if the caller goes on
        // regardless.
        EXPECT_FALSE(builder.Append(&byte, 1));
        EXPECT_TRUE(builder.Image(0).isNull());
    }

    // More bytes than the lines it announced: the picture keeps the announced lines.
    CSaneImageBuilder builder;
    ASSERT_TRUE(builder.BeginFrame(MakeFrame(CSaneImageBuilder::Gray, 2, 2, 2, 8)));
    const uchar bytes[] = {1, 2, 3, 4, 5, 6};
    // Two lines of 2 bytes hold 4 of the 6 bytes. The surplus makes Append return false, yet the
    // lines already filled remain usable.
    EXPECT_FALSE(builder.Append(bytes, sizeof bytes));
    EXPECT_EQ(builder.Image(0).size(), QSize(2, 2));
}

} // namespace
