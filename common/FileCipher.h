#pragma once

#include "platform/base/WinTypes.h"
#include "platform/crypto/Rc4.h"

#include <QString>

// Whole fax files are kept RC4-encrypted in place: same length, no header, salt or check
// value. The key follows from a pass phrase (see platform/crypto), so a wrong phrase is not
// detected here: it yields other bytes, which the image decoder then refuses.
class CFileCipher
{
public:
    CFileCipher();
    virtual ~CFileCipher() = default;

    // There is no key container to prepare on this platform: always 1.
    static BOOL PrepareKeyContainer();

    // `length` is in-out and stays the same. 0 (buffer untouched) when the object is not
    // ready or an argument is missing.
    BOOL Encrypt(unsigned char *buffer, DWORD *length, const QString &passPhrase);
    BOOL Decrypt(unsigned char *buffer, DWORD *length, const QString &passPhrase);
    // The same cipher as a stream: a file's bytes put through it in order, in pieces of any
    // size, come out as Encrypt or Decrypt makes them.
    static Rc4 Stream(const QString &passPhrase);

private:
    BOOL Transform(unsigned char *buffer, DWORD *length, const QString &passPhrase);

    BOOL m_bReady;
};

// The account pass phrase: MD5String of the account name, built on the first call and kept,
// unchanged, for the rest of the process (a change of account restarts the client). Later
// calls return the kept text whatever name they pass. An empty name is not kept: until a real
// name comes, each call builds the phrase of the name it passes. Safe from several threads.
QString GetFileCipherKey(const QString &accountName);

// The shared box's pass phrase: MD5String of a fixed six-letter word.
QString SharedBoxCipherKey();

// Whether a fax file lies in the shared box's folder: the lower-cased path holds
// "faxfiles/public/". Such a file takes the shared box's pass phrase, every other file the
// account's.
bool IsSharedBoxPath(const QString &path);
