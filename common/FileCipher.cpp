#include "common/FileCipher.h"

#include "platform/crypto/Rc4.h"

CFileCipher::CFileCipher()
    : m_bReady(PrepareKeyContainer())
{}

BOOL CFileCipher::PrepareKeyContainer()
{
    return TRUE;
}

BOOL CFileCipher::Transform(unsigned char *buffer, DWORD *length, const QString &passPhrase)
{
    if (!m_bReady || !length || (!buffer && *length != 0))
        return FALSE;
    Rc4Transform(passPhrase, buffer, *length);
    return TRUE;
}

BOOL CFileCipher::Encrypt(unsigned char *buffer, DWORD *length, const QString &passPhrase)
{
    return Transform(buffer, length, passPhrase);
}

BOOL CFileCipher::Decrypt(unsigned char *buffer, DWORD *length, const QString &passPhrase)
{
    return Transform(buffer, length, passPhrase);
}
