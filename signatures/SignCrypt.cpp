/*
 * Hands the caller's buffer to the RC4 transform in place, with decryption taking the same path as
 * encryption.
 */
#include "SignCrypt.h"

#include "platform/crypto/Rc4.h"

bool CSignCrypt::Encrypt(BYTE *data, DWORD &length, const QString &key) const
{
    if (!data && length != 0)
        return false;
    Rc4Transform(key, data, length);
    return true;
}

bool CSignCrypt::Decrypt(BYTE *data, DWORD &length, const QString &key) const
{
    // RC4 is its own inverse.
    return Encrypt(data, length, key);
}
