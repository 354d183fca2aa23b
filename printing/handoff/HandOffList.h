#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The list files through which the programs of the print-to-fax path hand documents on:
// "faxfilelist<n>.lst" (documents to print to the fax printer; written by the client and the
// file-manager action, read by the print-through program) and "viewfilelist<n>.lst" (pictures
// the viewer opens as one fax; written by the print-through program).
//
// Format: UTF-16LE without byte-order mark or terminator; every path is followed by one '|'.
// The file lies in the temporary folder and its full path is the reader's whole command line.
// <n> is the tick count as a signed 32-bit decimal; readers never parse it. Since '|' ends a
// path, a path that holds one cannot be written: it is refused, never split.
class CHandOffList
{
public:
    static constexpr char FaxListPrefix[] = "faxfilelist";
    static constexpr char ViewListPrefix[] = "viewfilelist";
    // A larger file is no list of ours: it yields nothing rather than a huge read.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    struct Contents
    {
        QStringList documents; // the pieces that hold a '.'
        int entries = 0;       // every non-empty piece, a folder name included
    };

    // $TEMP, else $TMPDIR, else /tmp; ending in '/'.
    static QString TempFolder();

    // The bytes of a list of `paths`. False, with the first offending path in *refused, when a
    // path is empty or holds a '|' or a NUL.
    static bool Encode(const QStringList &paths, QByteArray *bytes, QString *refused = nullptr);
    // Splits the text at '|' (up to the first NUL; an odd last byte counts as a unit of its
    // own), skipping empty pieces.
    static Contents Parse(const QByteArray &bytes);

    // Writes a new list file "<prefix><n>.lst" in the temporary folder and returns its path
    // (empty on failure, with the refused path in *refused when a path was the cause). The name
    // is taken with O_EXCL: two lists written within one tick get different numbers, so that
    // neither overwrites the other before its reader has it. The file is the user's alone.
    static QString Write(const char *prefix, const QStringList &paths, QString *refused = nullptr);

    // Reads a list file and deletes it. A file that cannot be opened, is not a regular file or
    // is larger than MaxFileSize yields no documents.
    static Contents ReadAndDelete(const QString &path);
};
