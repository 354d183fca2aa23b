#pragma once

#include "IniDocument.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// The private-profile functions over IniDocument. Several programs share one file
// ("UserSetting.ini"), so nothing is cached: every read parses the file as it is now, and every
// write is a read-modify-write under an exclusive lock, written to a temporary file in the same
// folder and renamed over the old one, so that a reader never sees half a file.
//
// Paths must be absolute: a relative one reads as a missing file and is never written (the
// Windows functions would resolve it against the Windows folder, not the current one).

// The file as a document. A missing or unreadable file reads as empty.
IniDocument ReadProfileDocument(const QString &path);

// The value (trimmed, one pair of quotes stripped), or nothing when the section, the key or the
// file is missing.
std::optional<QString> ReadProfileValue(const QString &path, QStringView section, QStringView key);

// GetPrivateProfileString: the value, or `def` when it is missing.
QString GetProfileString(const QString &path,
                         QStringView section,
                         QStringView key,
                         QStringView def = {});

// WritePrivateProfileString with a value: creates the file and the section as needed; other
// sections, keys and comments stay as they are. False when the folder is missing, the file is
// read-only (no owner write bit) or cannot be read, or the names or value are refused (see
// IniDocument::setValue). A file it creates is the user's alone (0600) unless `ownerOnly` is
// false (a file other accounts read, such as the machine's settings): then the umask decides.
bool WriteProfileString(const QString &path,
                        QStringView section,
                        QStringView key,
                        QStringView value,
                        bool ownerOnly = true);

// WritePrivateProfileString with a null value: removes the key. False when it was absent.
bool DeleteProfileKey(const QString &path, QStringView section, QStringView key);

// The locked read-modify-write underneath: runs `change` on the current document and writes the
// result when it returns true. The lock is taken on the folder, since the file itself is
// replaced; waiting for it is bounded (5 s).
bool UpdateProfileDocument(const QString &path,
                           const std::function<bool(IniDocument &)> &change,
                           bool ownerOnly = true);
