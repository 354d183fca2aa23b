#include "common/MD5.h"
#include "platform/text/CodePage.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QString Hex(const CMD5::Context &context)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(context.digest), 16).toHex());
}

QString DigestOf(const QByteArray &bytes, uint32_t seed)
{
    CMD5::Context context;
    CMD5::Digest(bytes.constData(), int(bytes.size()), seed, context);
    return Hex(context);
}

// Expected digests come from RFC 1321 and, for the seeded ones, from a separate script
// (Python, whose seed-0 results match hashlib).
TEST(MD5, KnownAnswers)
{
    struct Case
    {
        QByteArray input;
        uint32_t seed;
        const char *expected;
    };
    const Case cases[] = {
        {"", 0, "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", 0, "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", 0, "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", 0, "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", 0, "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         0,
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {QByteArray("1234567890").repeated(8), 0, "57edf4a22be3c955ac49da2e2107b67a"},
        {"abc", 1, "f40369b74d214588df6de5783ce6aff1"},
        {"abc", 2, "32ad843a32bacfbab76cee70c8d8a3cc"},
        {"abc", 3, "f4ef004cfc82955e7a1394ad623751b3"},
        {"", 1, "be5aa15ebea0c46d617e34ad1c0922d9"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DigestOf(c.input, c.seed), QLatin1String(c.expected)) << c.input.constData();

    // Around the padding boundaries: one or two final blocks.
    QByteArray bytes;
    for (int i = 0; i < 65; ++i)
        bytes += char(i);
    EXPECT_EQ(DigestOf(bytes, 2), QLatin1String("bba0b7879e43388c9a00fc3fbd2c88df"));
}

TEST(MD5, SeedFoldsIntoInitialState)
{
    CMD5::Context context;
    CMD5::Init(context, 1);
    EXPECT_EQ(context.state[0], 0x6745230Cu);
    EXPECT_EQ(context.state[1], 0xEFCDABD0u);
    EXPECT_EQ(context.state[2], 0x98BADD23u);
    EXPECT_EQ(context.state[3], 0x103254D7u);
}

TEST(MD5, PaddingLengthsAndChunkedUpdates)
{
    // Standard MD5 of 'x' repeated n times, from hashlib.
    struct Case
    {
        int length;
        const char *expected;
    };
    const Case cases[] = {
        {55, "04364420e25c512fd958a70738aa8f72"},
        {56, "668a72d5ba17f08e62dabcafad6db14b"},
        {63, "7dc2ca208106a2f703567bdff99d8981"},
        {64, "c1bb4f81d892b2d57947682aeb252456"},
        {65, "1bc932052302d074bdec39795fe00cf6"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DigestOf(QByteArray(c.length, 'x'), 0), QLatin1String(c.expected)) << c.length;

    for (int length : {55, 56, 63, 64, 65, 130}) {
        const QByteArray input(length, 'x');
        CMD5::Context whole;
        CMD5::Digest(input.constData(), length, 3, whole);
        // The same bytes in uneven pieces: the fill position must carry across updates.
        for (int first : {1, 3, 63}) {
            CMD5::Context pieces;
            CMD5::Init(pieces, 3);
            int done = 0;
            int step = first;
            while (done < length) {
                const int n = std::min(step, length - done);
                CMD5::Update(pieces, input.constData() + done, size_t(n));
                done += n;
                step = step == 62 ? 3 : 62;
            }
            CMD5::Final(pieces);
            EXPECT_EQ(Hex(pieces), Hex(whole)) << length << " first " << first;
        }
    }
}

TEST(MD5, DigestReturnsLength)
{
    CMD5::Context context;
    EXPECT_EQ(CMD5::Digest("", 0, 0, context), 0);
    EXPECT_EQ(Hex(context), QLatin1String("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(CMD5::Digest("abc", 3, 0, context), 3);
}

TEST(MD5, TextForms)
{
    EXPECT_EQ(MD5String(u"abc"), QLatin1String("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(MD5String4(u"abc"),
              QLatin1String("900150983cd24fb0d6963f7d28e17f72f40369b74d214588df6de5783ce6aff1"
                            "32ad843a32bacfbab76cee70c8d8a3ccf4ef004cfc82955e7a1394ad623751b3"));
    EXPECT_EQ(MD5String(u""), QString());
    EXPECT_EQ(MD5String4(u""), QString());
    // The ANSI code page of the installation language, one byte per character of room: the
    // first character that cannot be converted or no longer fits ends the bytes, the rest stay
    // zero (hashlib of e9 00 00, of e9 41, of d6 d0 and of 00).
    EXPECT_EQ(MD5String(u"é中x"), QLatin1String("323c3e62761225ea638b2349c89f69a8"));
    EXPECT_EQ(MD5String(u"éA"), QLatin1String("8932273a5a94c270622d8d6fc1d3e3cd"));
    SetUserLanguage(2052);
    EXPECT_EQ(MD5String(u"中x"), QLatin1String("5301da37e5ffca1823a5cef67488d4bf"));
    EXPECT_EQ(MD5String(u"中"), QLatin1String("93b885adfe0da089cdf634904fd59f71"));
    SetUserLanguage(1033);
}

} // namespace
