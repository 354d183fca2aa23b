#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

// File and folder operations: recursive delete, copy and move of folders, copy and move of
// files with overwrite, deletion of read-only files, creation of every missing folder level.
//
// - A symbolic link is never followed inside a tree: deleting removes the link itself, copying
//   copies the link. Only a top-level source given by the caller is read through a link.
// - "Read-only" is a file without its owner write bit, checked here because root (and so CI)
//   may write any file: a read-only target is never overwritten, and the plain delete of a
//   move refuses a read-only source, as on the system the programs come from.
// - Two paths are the same when they name the same file ("a/./b", a link, a hard link), not
//   only when their texts are equal; copying a file onto itself would truncate it.
// - A folder is never copied or moved into itself or below itself.
class CFileOperation
{
public:
    virtual ~CFileOperation() = default;

    // Deletes a folder and everything below it; what cannot be deleted stays. A missing folder
    // does nothing; a link is removed without touching what it points to.
    void DeleteFolder(const QString &path);
    // Copies the contents of `source` into the existing folder `target`, overwriting files.
    // True when every entry was copied. Special files (pipes, devices) are not copied and count
    // as failures.
    BOOL CopyFolder(const QString &source, const QString &target);
    // Creates `target`, copies `source` into it and deletes `source` only when every entry was
    // copied. True when all of it was copied and the source is gone.
    BOOL MoveFolder(const QString &source, const QString &target);
    // The same path gives 1 and does nothing. A file is copied with overwrite; a folder is
    // created and its source's contents copied into it (true when all were copied).
    BOOL CopyFile(const QString &source, const QString &target, BOOL isFolder);
    // The same path gives 1. A file is copied with overwrite, and only then the source deleted
    // (a read-only source stays, and the result is 0); a folder goes through MoveFolder.
    BOOL MoveFile(const QString &source, const QString &target, BOOL isFolder);
    // A folder through DeleteFolder (true when it is gone), a file through DeleteFile.
    BOOL Delete(const QString &path, BOOL isFolder);
    // Deletes a file, making it writable first when it is read-only.
    static BOOL DeleteFile(const QString &path);
    // Creates every missing folder of `path` (a trailing '/' is fine). An existing folder is
    // fine; an existing file in its place, or any other failure, gives 0.
    BOOL CreateDirectoryPath(const QString &path);
    // Whether an entry (file, folder or link) exists at `path`.
    static BOOL Exists(const QString &path);
};
