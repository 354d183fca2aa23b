#include "common/FileCipher.h"

#include "common/MD5.h"
#include "platform/crypto/Rc4.h"

#include <mutex>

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

QString GetFileCipherKey(const QString &accountName)
{
    static std::once_flag once;
    static QString key;
    std::call_once(once, [&] { key = MD5String(accountName); });
    return key;
}

QString SharedBoxCipherKey()
{
    // The fixed word is part of the stored format of the shared box's files.
    static const QString key = MD5String(u"pubbox");
    return key;
}

bool IsSharedBoxPath(const QString &path)
{
    return path.toLower().contains(u"faxfiles/public/");
}
