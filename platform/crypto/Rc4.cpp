#include "platform/crypto/Rc4.h"

#include "platform/text/Utf16Field.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <cstring>
#include <utility>

Rc4::Rc4(const unsigned char *key, size_t keyLength)
{
    for (int i = 0; i < 256; ++i)
        m_s[i] = static_cast<uint8_t>(i);
    if (keyLength == 0)
        return;
    uint8_t j = 0;
    for (size_t i = 0; i < 256; ++i) {
        j = static_cast<uint8_t>(j + m_s[i] + key[i % keyLength]);
        std::swap(m_s[i], m_s[j]);
    }
}

void Rc4::Process(unsigned char *data, size_t length)
{
    // The state is worked on in locals: data may alias any byte of this object as far as the
    // compiler knows, which would store the state back after every byte.
    uint8_t s[256];
    std::memcpy(s, m_s, sizeof s);
    uint8_t i = m_i;
    uint8_t j = m_j;
    auto next = [&]() -> uint64_t {
        i = static_cast<uint8_t>(i + 1);
        const uint8_t si = s[i];
        j = static_cast<uint8_t>(j + si);
        const uint8_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        return s[static_cast<uint8_t>(si + sj)];
    };
    size_t n = 0;
    // Eight bytes of key stream to one word, XORed into the data at once (little-endian order,
    // as the bytes come).
    for (; n + 8 <= length; n += 8) {
        uint64_t k = next();
        k |= next() << 8;
        k |= next() << 16;
        k |= next() << 24;
        k |= next() << 32;
        k |= next() << 40;
        k |= next() << 48;
        k |= next() << 56;
        uint64_t word;
        std::memcpy(&word, data + n, 8);
        word ^= qToLittleEndian(k);
        std::memcpy(data + n, &word, 8);
    }
    for (; n < length; ++n)
        data[n] ^= static_cast<uint8_t>(next());
    std::memcpy(m_s, s, sizeof s);
    m_i = i;
    m_j = j;
}

QByteArray DeriveRc4Key(QStringView passPhrase)
{
    // The platform's MD5 hash object: plain MD5 (RFC 1321).
    return QCryptographicHash::hash(ToUtf16LE(passPhrase), QCryptographicHash::Md5);
}

void Rc4Transform(QStringView passPhrase, unsigned char *data, size_t length)
{
    const QByteArray key = DeriveRc4Key(passPhrase);
    Rc4 rc4(reinterpret_cast<const unsigned char *>(key.constData()),
            static_cast<size_t>(key.size()));
    rc4.Process(data, length);
}
