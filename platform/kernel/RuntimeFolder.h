#pragma once

#include <QByteArray>
#include <QString>

// The per-user folder of the session's named objects (lock files, shared blocks, the window
// registry): $XDG_RUNTIME_DIR/orvane/, or, when the variable is unset, a folder in the shared
// temporary folder ($TMPDIR, else /tmp). Ends in '/'. Read anew on every call, so that tests can
// point XDG_RUNTIME_DIR at a folder of their own.
//
// Another account must not get at these objects: a shared block it prepared could hand it a
// key, a lock file it holds could freeze window creation. So only a folder that is ours, of
// mode 0700 and not a link is used. In the temporary folder the name "orvane-<uid>" is taken
// when it is free or already ours; when someone else has it, a new private folder with a name
// nobody can guess ("orvane-<uid>-XXXXXX") is made, and its name is remembered in the user's
// state folder ($XDG_STATE_HOME, else ~/.local/state, "orvane/runtime-folder") so that all the
// user's processes meet in it. When no safe folder can be had, the result is "/dev/null/", in
// which nothing can be made: every named object then fails to open rather than go elsewhere.
QString RuntimeFolder();

// The same in the temporary folder `tmp`, remembering a new folder's name in the file `memo`
// (nothing is remembered when it is empty). Empty when no safe folder can be had.
QString FallbackRuntimeFolder(const QString &tmp, const QString &memo);

// True when `path` is a folder of ours (this effective user), mode 0700 or narrower, and not a
// link.
bool IsPrivateFolder(const QString &path);

// The file of the named object `name` in the runtime folder: the name with `suffix` appended,
// as a native path. Windows object names may hold any character but '\0'; here '/' and '%' and
// control characters are written as %XX so that every name stays one file of the folder.
// Empty when the name is empty or too long for a file name.
QByteArray KernelObjectPath(const QString &name, const char *suffix);
