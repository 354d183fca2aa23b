#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

class QIODevice;

// The reader of server update packages ("*.img"). A package is one gzip stream (RFC 1952,
// one member, nothing after it) holding the update image; unpacking writes the image as
// "orvane_update.tmp" into the folder given, which the upgrade then uploads.
//
// Packages come from outside: the unpacked size is capped, the gzip check words are verified,
// and the image is written under a temporary name and renamed only when it is whole, so a bad
// package leaves no file behind.
class CPackwell
{
public:
    // The name of the unpacked image in the target folder.
    static constexpr const char *kImageName = "orvane_update.tmp";
    // The largest image unpacked (the server takes no larger upload).
    static constexpr qint64 kMaxImage = 256LL * 1024 * 1024;
    // SetFileName's mode: the package is read.
    static constexpr int kModeRead = 1;

    CPackwell() = default;
    ~CPackwell() { Close(); }
    CPackwell(const CPackwell &) = delete;
    CPackwell &operator=(const CPackwell &) = delete;

    // Names the package; FALSE for a mode other than kModeRead or a file that is not there.
    BOOL SetFileName(const QString &path, int mode);
    // Unpacks the package's entry (0, its only one) into folder as kImageName. Nonzero on
    // success; on failure no image is left in folder.
    BOOL Decomp(int index, const QString &folder);
    void Close();

    // The stream itself: inflates the gzip package read from in into out, at most maxOut
    // bytes. False for anything but one whole, valid member that gives 1 to maxOut bytes.
    static bool Inflate(QIODevice &in, QIODevice &out, qint64 maxOut);

private:
    QString m_path;
};
