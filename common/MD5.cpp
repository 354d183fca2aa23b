/*
 * Hashes text into hexadecimal MD5 digests through an incremental hash kept in the caller's
 * Context. Update gathers bytes in the 64-byte buffer, and Transform folds each full block into
 * the four state words. Init must come before the first Update, and Final pushes the padding and
 * the bit length through Update before it writes the digest. MD5String and MD5String4 convert
 * their text once and then run that sequence for each seed. Nothing is shared between contexts.
 */
#include "MD5.h"

#include "platform/text/CodePage.h"

#include <QByteArray>

#include <cstring>

namespace {

// A bitwise choice: where a bit of x is 1 the result takes the bit of y, elsewhere that of z.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & y) | (~x & z);
}
// The same choice with z as the selector between x and y.
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z)
{
    return (x & z) | (y & ~z);
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}
// n must lie between 1 and 31, since a shift by 32 is undefined; the amounts in kShift run from 4
// to 23.
inline uint32_t Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// The sine-derived constants T[i] = floor(abs(sin(i + 1)) * 2^32).
const uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// A row is a round and the column is i % 4, so step 17 rotates by kShift[1][1] = 9.
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void Transform(uint32_t state[4], const uint8_t block[64])
{
    // The words are put together low byte first by hand, so the result does not depend on the
    // host's byte order or alignment: bytes 01 02 03 04 give 0x04030201.
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8
               | uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = F(b, c, d);
            k = i;
            break;
        case 1:
            f = G(b, c, d);
            // Step 17 reads word (85 + 1) % 16 = 6. The factors 5, 3 and 7 are odd, so each round
            // still reads all 16 words once.
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = H(b, c, d);
            k = (3 * i + 5) % 16;
            break;
        default:
            f = I(b, c, d);
            k = (7 * i) % 16;
            break;
        }
        // The sum wraps modulo 2^32 as the algorithm needs. It is taken before the four words
        // shift, because it uses their old values.
        const uint32_t next = b + Rotl(a + f + x[k] + kT[i], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

QString Hex(const uint8_t digest[16])
{
    static const char digits[] = "0123456789abcdef";
    QString out(32, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = QLatin1Char(digits[digest[i] >> 4]);
        out[2 * i + 1] = QLatin1Char(digits[digest[i] & 15]);
    }
    return out;
}

QByteArray TextBytes(QStringView text)
{
    return ToAnsiBuffer(text, UserLanguage(), text.size());
}

} // namespace

// Sets all fields, so a used Context can be started again. Seed 1 makes the first word 0x67452301
// + 11 = 0x6745230C.
void CMD5::Init(Context &context, uint32_t seed)
{
    context.count[0] = context.count[1] = 0;
    context.state[0] = 0x67452301u + 11u * seed;
    context.state[1] = 0xEFCDAB89u + 71u * seed;
    context.state[2] = 0x98BADCFEu + 37u * seed;
    context.state[3] = 0x10325476u + 97u * seed;
    std::memset(context.buffer, 0, sizeof context.buffer);
    std::memset(context.digest, 0, sizeof context.digest);
}

void CMD5::Update(Context &context, const void *data, size_t length)
{
    const auto *in = static_cast<const uint8_t *>(data);
    // The fill position comes from the count before this update.
    size_t index = (context.count[0] >> 3) & 63;
    // Joining the two halves carries an overflow of the low word into the high one.
    const uint64_t bits = (uint64_t(context.count[1]) << 32 | context.count[0])
                          + uint64_t(length) * 8u;
    context.count[0] = static_cast<uint32_t>(bits);
    context.count[1] = static_cast<uint32_t>(bits >> 32);
    // Input may come in pieces of any size. 70 bytes into a new context run one Transform and
    // leave 6 in the buffer; the count of 560 bits gives that same position, 6, to the next call.
    for (size_t i = 0; i < length; ++i) {
        context.buffer[index++] = in[i];
        if (index == 64) {
            Transform(context.state, context.buffer);
            index = 0;
        }
    }
}

void CMD5::Final(Context &context)
{
    // The length is saved first, because the padding goes through Update and raises the count.
    uint8_t bits[8];
    for (int i = 0; i < 4; ++i) {
        bits[i] = static_cast<uint8_t>(context.count[0] >> (8 * i));
        bits[4 + i] = static_cast<uint8_t>(context.count[1] >> (8 * i));
    }
    const size_t index = (context.count[0] >> 3) & 63;
    // Padding is 1 to 64 bytes and ends at position 56 of a block, leaving 8 for the length: index
    // 3 takes 53, index 55 takes 1, and index 56 takes 64 and so runs into another block.
    const size_t padLength = index < 56 ? 56 - index : 120 - index;
    static const uint8_t padding[64] = {0x80};
    Update(context, padding, padLength);
    Update(context, bits, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            context.digest[4 * i + j] = static_cast<uint8_t>(context.state[i] >> (8 * j));
}

int CMD5::Digest(const void *data, int length, uint32_t seed, Context &context)
{
    Init(context, seed);
    if (length > 0)
        Update(context, data, static_cast<size_t>(length));
    Final(context);
    return length;
}

QString MD5String(QStringView text)
{
    if (text.isEmpty())
        return QString();
    const QByteArray bytes = TextBytes(text);
    CMD5::Context context;
    CMD5::Digest(bytes.constData(), int(bytes.size()), 0, context);
    return Hex(context.digest);
}

QString MD5String4(QStringView text)
{
    if (text.isEmpty())
        return QString();
    const QByteArray bytes = TextBytes(text);
    QString out;
    out.reserve(128);
    for (uint32_t seed = 0; seed < 4; ++seed) {
        CMD5::Context context;
        CMD5::Digest(bytes.constData(), int(bytes.size()), seed, context);
        out += Hex(context.digest);
    }
    return out;
}
