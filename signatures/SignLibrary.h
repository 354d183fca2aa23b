#pragma once

#include "SignItem.h"
#include "VessikExport.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

// The signature library of one account: an encrypted file of pictures, nothing else.
//
//   <module folder>FaxFiles/<account>/<NNNNNNNN>.SIG
//
// NNNNNNNN is the CRC-32/BZIP2 of the library key's UTF-16LE bytes in upper-case hexadecimal,
// and the key (32 hexadecimal digits from the password and the account) never enters the file.
// A wrong password thus names a file that does not exist. The file is the records of
// CSignItem, most recently used first, with no header, count or trailer.
class VESSIK_EXPORT CSignLibrary
{
public:
    CSignLibrary() = default;
    CSignLibrary(const CSignLibrary &) = delete;
    CSignLibrary &operator=(const CSignLibrary &) = delete;

    // CRC-32/BZIP2: polynomial 0x04C11DB7 most significant bit first, no reflection, initial
    // value and final XOR 0xFFFFFFFF.
    static uint32_t Crc32(const QByteArray &bytes);
    // "%08X.SIG" of the key.
    static QString FileName(const QString &key);

    // m_moduleFolder + "FaxFiles/" + m_strUserName + "/".
    QString AccountFolder() const;
    // The file of the current key. A file of the same name in another case (copied from a
    // case-insensitive file system) is the library's file as well; without either, the
    // upper-case name.
    QString FilePath() const;
    // Whether the account folder holds any file ending ".sig" in any case.
    bool HasLibrary() const;

    // Appends the records of the key's file to the list. 1 when the file was read, 0 when it
    // could not be opened, or when it was refused because a record does not decode to a
    // picture or the file does not end with a whole record (then Damaged() is true). On 0 the
    // list stays as it is.
    int LoadSignList();
    // Whether the last LoadSignList refused the file.
    bool Damaged() const { return m_bDamaged; }
    // Removes what a save that was killed half-way left in the account folder; how many.
    int RemoveLeftovers() const;
    // Writes the whole list to the key's file, through a temporary file that replaces the old
    // one only when everything was written. 1 on success, 0 otherwise (the old file stays).
    int SaveSignList();
    // Removes the key's file; true when it is gone.
    bool RemoveFile() const;

    // The records of an open device, appended to the list; how many were taken. The reading
    // stops silently at the first record that is not whole.
    int ReadRecords(QIODevice &file);
    // The records of the list; how many were written (pictures that do not encode are left
    // out).
    int WriteRecords(QIODevice &file);

    QString m_moduleFolder; // ends in '/'
    QString m_strUserName;
    QString m_strKey;
    std::vector<std::unique_ptr<CSignItem>> m_signList;

private:
    bool m_bDamaged = false;
};
