#include "common/FileCipher.h"
#include "common/MD5.h"
#include "platform/crypto/Rc4.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

QByteArray Rc4Of(const char *key, const char *text)
{
    QByteArray data(text);
    Rc4 rc4(reinterpret_cast<const unsigned char *>(key), strlen(key));
    rc4.Process(reinterpret_cast<unsigned char *>(data.data()), static_cast<size_t>(data.size()));
    return data.toHex();
}

TEST(Rc4, KnownAnswers)
{
    EXPECT_EQ(Rc4Of("Key", "Plaintext"), "bbf316e8d940af0ad3");
    EXPECT_EQ(Rc4Of("Wiki", "pedia"), "1021bf0420");
    EXPECT_EQ(Rc4Of("Secret", "Attack at dawn"), "45a01f645fc35b383552544b9bf5");
    // RFC 6229, the 40-bit key 0102030405: the first 32 bytes of key stream.
    const unsigned char key[] = {1, 2, 3, 4, 5};
    QByteArray zeros(32, '\0');
    Rc4(key, sizeof key).Process(reinterpret_cast<unsigned char *>(zeros.data()), 32);
    EXPECT_EQ(zeros.toHex(), "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919");
}

// The file cipher as a stream: pieces of any size, in order, make what the whole-file call makes.
TEST(FileCipher, StreamInPiecesMatchesTheWholeFile)
{
    QByteArray whole(5000, '\0');
    for (int i = 0; i < whole.size(); ++i)
        whole[i] = static_cast<char>(i * 11);
    QByteArray pieces = whole;
    DWORD length = static_cast<DWORD>(whole.size());
    ASSERT_TRUE(
        CFileCipher().Decrypt(reinterpret_cast<unsigned char *>(whole.data()), &length, u"k"_qs));
    Rc4 stream = CFileCipher::Stream(u"k"_qs);
    size_t done = 0;
    for (size_t piece = 1; done < size_t(pieces.size()); piece = piece * 3 % 1201 + 1) {
        const size_t n = std::min(piece, size_t(pieces.size()) - done);
        stream.Process(reinterpret_cast<unsigned char *>(pieces.data()) + done, n);
        done += n;
    }
    EXPECT_EQ(pieces, whole);
}

// The stored format of an encrypted fax file, computed independently: the account "alice"
// has the pass phrase MD5("alice") as text, whose UTF-16LE MD5 is the RC4 key.
TEST(FileCipher, WholeSchemeVector)
{
    const QString phrase = u"6384e2b2184bcbf58eccf10ca7a6563c"_qs;
    EXPECT_EQ(DeriveRc4Key(phrase).toHex(), "4c67eeaba20ac32194fe3d653d501cd0");
    QByteArray data("Hello fax");
    DWORD length = static_cast<DWORD>(data.size());
    CFileCipher cipher;
    ASSERT_TRUE(cipher.Encrypt(reinterpret_cast<unsigned char *>(data.data()), &length, phrase));
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(data.toHex(), "c76ef095e19f88158e");
    ASSERT_TRUE(cipher.Decrypt(reinterpret_cast<unsigned char *>(data.data()), &length, phrase));
    EXPECT_EQ(data, "Hello fax");
}

TEST(FileCipher, RoundTripKeepsLengthAndEmptyBufferSucceeds)
{
    QByteArray data(100000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    const QByteArray plain = data;
    DWORD length = static_cast<DWORD>(data.size());
    CFileCipher cipher;
    auto *p = reinterpret_cast<unsigned char *>(data.data());
    ASSERT_TRUE(cipher.Encrypt(p, &length, u"k"_qs));
    EXPECT_NE(data, plain);
    ASSERT_TRUE(cipher.Decrypt(p, &length, u"wrong"_qs)); // undetected: other bytes
    EXPECT_NE(data, plain);
    ASSERT_TRUE(cipher.Encrypt(p, &length, u"wrong"_qs));
    ASSERT_TRUE(cipher.Decrypt(p, &length, u"k"_qs));
    EXPECT_EQ(data, plain);
    EXPECT_EQ(length, 100000u);

    DWORD zero = 0;
    EXPECT_TRUE(cipher.Encrypt(nullptr, &zero, u"k"_qs));
    EXPECT_EQ(zero, 0u);
    DWORD one = 1;
    EXPECT_FALSE(cipher.Encrypt(nullptr, &one, u"k"_qs));
    EXPECT_FALSE(cipher.Encrypt(p, nullptr, u"k"_qs));
}

} // namespace

namespace {

TEST(FileCipher, PassPhrases)
{
    EXPECT_EQ(SharedBoxCipherKey().size(), 32);
    // A call before the login (no account name yet) must not fix the phrase of "".
    const QString none = GetFileCipherKey(QString());
    EXPECT_EQ(none, MD5String(QString()));
    EXPECT_NE(SharedBoxCipherKey(), GetFileCipherKey(u"alice"_qs));

    // Filled once, by whichever thread comes first; every caller sees the same text.
    std::vector<std::thread> threads;
    std::vector<QString> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = GetFileCipherKey(u"alice"_qs); });
    for (auto &t : threads)
        t.join();
    for (const QString &k : seen)
        EXPECT_EQ(k, u"6384e2b2184bcbf58eccf10ca7a6563c"_qs);
    EXPECT_EQ(GetFileCipherKey(u"bob"_qs), u"6384e2b2184bcbf58eccf10ca7a6563c"_qs);

    EXPECT_TRUE(IsSharedBoxPath(u"/opt/orvane/FaxFiles/PUBLIC/Recv/x.fax"_qs));
    EXPECT_TRUE(IsSharedBoxPath(u"/opt/orvane/FaxFiles/Public/Recv/x.fax"_qs));
    EXPECT_FALSE(IsSharedBoxPath(u"/opt/orvane/FaxFiles/alice/Send/x.fax"_qs));
    EXPECT_FALSE(IsSharedBoxPath(u"/opt/orvane/FaxFiles\\Public\\Recv\\x.fax"_qs));
}

} // namespace
