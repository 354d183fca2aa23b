#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstddef>
#include <cstdint>

// RC4, the stream cipher of the platform's cryptographic service. Encryption and decryption
// are the same operation; the output has exactly the input's length.
class Rc4
{
public:
    Rc4(const unsigned char *key, size_t keyLength);
    void Process(unsigned char *data, size_t length);

private:
    uint8_t m_s[256];
    uint8_t m_i = 0;
    uint8_t m_j = 0;
};

// The key that the platform's service derives from a pass phrase for RC4: the 16 bytes of the
// MD5 digest of the pass phrase's UTF-16LE code units, without terminator (a 128-bit key).
// This rule is the stored format of every encrypted fax file.
QByteArray DeriveRc4Key(QStringView passPhrase);

// Encrypts or decrypts `data` in place with the key derived from the pass phrase.
void Rc4Transform(QStringView passPhrase, unsigned char *data, size_t length);
