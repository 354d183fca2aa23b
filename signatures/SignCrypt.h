#pragma once

#include "VessikExport.h"

#include "platform/base/WinTypes.h"

#include <QString>

// The record cipher of the signature file: RC4 keyed with the MD5 digest of the library key's
// UTF-16LE bytes (the 128-bit key of platform/crypto, the rule the fax files use as well). A
// new object is made for each record, so every record starts the key stream afresh.
//
// The cipher runs in the process and cannot fail: a record is never written or read in clear.
class VESSIK_EXPORT CSignCrypt
{
public:
    CSignCrypt() = default;
    bool IsReady() const { return true; }

    // In place; the length does not change. False only for a null buffer with a length.
    bool Encrypt(BYTE *data, DWORD &length, const QString &key) const;
    bool Decrypt(BYTE *data, DWORD &length, const QString &key) const;
};
