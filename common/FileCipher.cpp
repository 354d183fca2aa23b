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
    Stream(passPhrase).Process(buffer, *length);
    return TRUE;
}

Rc4 CFileCipher::Stream(const QString &passPhrase)
{
    const QByteArray key = DeriveRc4Key(passPhrase);
    return Rc4(reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()));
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
    // Only a real name is kept: a caller that runs before the login knows the account (its
    // name still empty) must not fix the phrase of "" for the rest of the process.
    static std::mutex lock;
    static QString key;
    std::lock_guard guard(lock);
    if (!key.isEmpty())
        return key;
    if (accountName.isEmpty())
        return MD5String(accountName);
    key = MD5String(accountName);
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
