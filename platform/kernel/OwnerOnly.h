#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// What the client keeps for its user alone (remembered logins, settings and the INI files it
// keeps for itself, databases, the fax store) is owner-only whatever the umask: files 0600,
// folders 0700. Another local account must not read a stored password form or a fax, nor find
// a file to open before its mode is narrowed, so the mode is given when the file is made, never
// by a chmod afterwards. Files a user exports to a folder of their choice are not made here:
// they follow the umask like any other file the user makes.

constexpr mode_t kOwnerOnlyFileMode = 0600;
constexpr mode_t kOwnerOnlyFolderMode = 0700;

// open(2) with O_CLOEXEC; a file it creates gets mode 0600. An existing regular file of ours
// of one name opened for writing is narrowed to 0600 as well (an older version made it 0644).
// -1 with errno.
int OpenOwnerOnly(const QString &path, int flags);

// Replaces the file at `path` by `bytes` in one step: written to a 0600 file beside it,
// flushed and renamed over it, so that a reader sees the old content or the new, never a part,
// and a crash leaves the old file whole. False with errno on failure (nothing changed).
bool WriteOwnerOnlyFile(const QString &path, const QByteArray &bytes);

// Removes the temporary files that WriteOwnerOnlyFile left in `folder` when the process ended
// in the middle of writing a file whose name ends with `suffix` (any case): files of ours, not
// links, that no save holds locked (a save running in any process keeps its own, and the lock
// of a killed one is gone with it). How many were removed.
int RemoveOwnerOnlyLeftovers(const QString &folder, const QString &suffix);

// Creates the file `to` (which must not exist) as a 0600 copy of `from`: a template copied
// into the user's data. False with errno on failure; a partial copy is removed.
bool CopyToOwnerOnlyFile(const QString &from, const QString &to);

// Creates `folder` with every missing parent; the folders it makes are 0700. True when the
// folder exists afterwards.
bool MakeOwnerOnlyFolder(const QString &folder);

// Narrows an existing file (to 0600) or folder (to 0700) of ours that others may read or
// enter. A link, or what belongs to another account, is left alone. False when the path is
// missing, not ours, a link, or the mode could not be changed.
bool RestrictToOwner(const QString &path);

// True when the open file is ours and no other account may read or write it (group and other
// bits clear).
bool IsOwnerOnly(int fd);
