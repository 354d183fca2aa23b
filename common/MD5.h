#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>

// MD5 (RFC 1321) with a seed folded into the initial chaining words; seed 0 is standard MD5.
// The seeded forms name the account passwords the server keeps and the cipher's keys, so the
// arithmetic must stay bit for bit as it is.
class CMD5
{
public:
    struct Context
    {
        uint32_t count[2]; // bits absorbed so far, low word first
        uint32_t state[4]; // A, B, C, D
        uint8_t buffer[64];
        uint8_t digest[16]; // written by Final: A, B, C, D, each least significant byte first
    };

    virtual ~CMD5() = default;

    // A + 11s, B + 71s, C + 37s, D + 97s (modulo 2^32).
    static void Init(Context &context, uint32_t seed);
    static void Update(Context &context, const void *data, size_t length);
    static void Final(Context &context);
    // Init, Update and Final in one call. Returns `length`, so that an empty input gives 0 (the
    // callers' "no digest"), although the digest is still written.
    static int Digest(const void *data, int length, uint32_t seed, Context &context);
};

// The text forms of the login exchange and the cipher's keys. The text is turned into bytes as
// the C runtime's wide-to-multibyte conversion does: into a zero-filled buffer of one byte per
// UTF-16 unit of the text, whole characters in the installation language's ANSI code page
// (platform/text/CodePage.h), up to the first that cannot be converted or no longer fits. The
// digest is taken over that whole buffer, so the server's stored digests of passwords outside
// ASCII depend on this exact rule. An empty text gives an empty result.
//
// 32 lower-case hexadecimal digits, seed 0.
QString MD5String(QStringView text);
// The same buffer digested with seeds 0, 1, 2 and 3, the four forms one after the other (128
// digits).
QString MD5String4(QStringView text);
