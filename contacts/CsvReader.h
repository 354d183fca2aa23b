#pragma once

#include "ContactsExport.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

// Our reader of CSV files: fields separated by ',', ';' or tab (the one the header line holds
// most), records ended by CR LF, LF or CR, fields in double quotes may hold separators, line
// breaks and doubled quotes. The bytes are decoded as UTF-8 or UTF-16 when they start with a
// byte-order mark, as UTF-8 when they are valid UTF-8, else through the "ANSI" code page of
// the language.
// Every value is text: nothing is guessed to be a number, so fax numbers keep their leading
// zeros.
class CONTACTS_EXPORT CCsvReader
{
public:
    // Splits `bytes` into records; lines with no characters at all are skipped.
    static std::vector<QStringList> Parse(QByteArrayView bytes, int language);
    // The file's first record as the header; the other records become rows of exactly as many
    // fields as the header has (missing ones empty, extra ones dropped). False when the file
    // cannot be read.
    static bool ReadFile(const QString &path,
                         int language,
                         QStringList &header,
                         std::vector<QStringList> &rows);
    static void SplitHeader(std::vector<QStringList> records,
                            QStringList &header,
                            std::vector<QStringList> &rows);
};
