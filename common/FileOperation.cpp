#include "FileOperation.h"

#include <QFile>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path Native(const QString &path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

bool LStat(const fs::path &p, struct stat *st)
{
    return ::lstat(p.c_str(), st) == 0;
}

bool IsFolder(const fs::path &p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsReadOnlyFile(const fs::path &p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

bool SamePath(const fs::path &a, const fs::path &b)
{
    if (a == b)
        return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// Whether `target` is `source` or lies below it, resolving links and "..".
bool InsideOrSame(const fs::path &source, const fs::path &target)
{
    std::error_code ec;
    const fs::path s = fs::weakly_canonical(source, ec);
    if (ec)
        return false;
    const fs::path t = fs::weakly_canonical(target, ec);
    if (ec)
        return false;
    auto si = s.begin();
    auto ti = t.begin();
    for (; si != s.end(); ++si, ++ti) {
        if (si->empty())
            continue; // the empty last element of a path ending in '/'
        if (ti == t.end() || *si != *ti)
            return false;
    }
    return true;
}

// The plain delete: refuses folders and read-only files.
bool PlainDelete(const fs::path &p)
{
    struct stat st;
    if (!LStat(p, &st) || S_ISDIR(st.st_mode))
        return false;
    if (S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        return false;
    return ::unlink(p.c_str()) == 0;
}

bool DeleteFileAt(const fs::path &p)
{
    if (PlainDelete(p))
        return true;
    struct stat st;
    // chmod would follow a link, so only a real file is made writable.
    if (!LStat(p, &st) || !S_ISREG(st.st_mode))
        return false;
    if (::chmod(p.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return false;
    return PlainDelete(p);
}

void DeleteTree(const fs::path &p)
{
    struct stat st;
    if (!LStat(p, &st))
        return;
    if (S_ISLNK(st.st_mode)) {
        ::unlink(p.c_str());
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    // A folder without owner rights would keep its entries (for anyone but root).
    if ((st.st_mode & S_IRWXU) != S_IRWXU)
        ::chmod(p.c_str(), (st.st_mode & 07777) | S_IRWXU);

    // Collected first: removing entries while walking leaves the walk unspecified.
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    for (const fs::path &entry : entries) {
        struct stat est;
        if (LStat(entry, &est) && S_ISDIR(est.st_mode))
            DeleteTree(entry);
        else
            DeleteFileAt(entry);
    }
    ::rmdir(p.c_str());
}

bool CopyOneFile(const fs::path &source, const fs::path &target)
{
    if (SamePath(source, target))
        return true;
    if (IsReadOnlyFile(target))
        return false;
    std::error_code ec;
    return fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool MakeFolder(const fs::path &p)
{
    return ::mkdir(p.c_str(), 0777) == 0 || IsFolder(p);
}

// Copies the entries of `source` into the existing folder `target`.
bool CopyTree(const fs::path &source, const fs::path &target)
{
    bool ok = true;
    std::error_code ec;
    fs::directory_iterator it(source, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path from = it->path();
        const fs::path to = target / from.filename();
        struct stat st;
        if (!LStat(from, &st)) {
            ok = false;
        } else if (S_ISLNK(st.st_mode)) {
            struct stat tst;
            const bool exists = LStat(to, &tst);
            if (exists
                && (S_ISDIR(tst.st_mode) || IsReadOnlyFile(to) || ::unlink(to.c_str()) != 0)) {
                ok = false;
                continue;
            }
            std::error_code lec;
            fs::copy_symlink(from, to, lec);
            ok = ok && !lec;
        } else if (S_ISDIR(st.st_mode)) {
            // Into a real folder only: a link in the target tree is not written through.
            struct stat tst;
            const bool made = ::mkdir(to.c_str(), 0777) == 0
                              || (LStat(to, &tst) && S_ISDIR(tst.st_mode));
            ok = made && CopyTree(from, to) && ok;
        } else if (S_ISREG(st.st_mode)) {
            // A link in the target's place is replaced, not written through.
            struct stat tst;
            if (LStat(to, &tst) && S_ISLNK(tst.st_mode) && ::unlink(to.c_str()) != 0) {
                ok = false;
                continue;
            }
            ok = CopyOneFile(from, to) && ok;
        } else {
            ok = false; // a pipe or a device: reading it could block or never end
        }
    }
    return ok && !ec;
}

} // namespace

void CFileOperation::DeleteFolder(const QString &path)
{
    if (!path.isEmpty())
        DeleteTree(Native(path));
}

BOOL CFileOperation::CopyFolder(const QString &source, const QString &target)
{
    const fs::path s = Native(source);
    const fs::path t = Native(target);
    if (source.isEmpty() || target.isEmpty() || InsideOrSame(s, t) || !IsFolder(t))
        return 0;
    return CopyTree(s, t) ? 1 : 0;
}

BOOL CFileOperation::MoveFolder(const QString &source, const QString &target)
{
    const fs::path s = Native(source);
    const fs::path t = Native(target);
    if (source.isEmpty() || target.isEmpty() || !IsFolder(s) || InsideOrSame(s, t))
        return 0;
    if (!CreateDirectoryPath(target))
        return 0;
    // The source goes only when all of it arrived: a partial copy must not lose the rest.
    if (!CopyTree(s, t))
        return 0;
    DeleteTree(s);
    struct stat st;
    return LStat(s, &st) ? 0 : 1;
}

BOOL CFileOperation::CopyFile(const QString &source, const QString &target, BOOL isFolder)
{
    const fs::path s = Native(source);
    const fs::path t = Native(target);
    if (SamePath(s, t))
        return 1;
    if (!isFolder)
        return CopyOneFile(s, t) ? 1 : 0;
    if (InsideOrSame(s, t) || !CreateDirectoryPath(target))
        return 0;
    return CopyFolder(source, target);
}

BOOL CFileOperation::MoveFile(const QString &source, const QString &target, BOOL isFolder)
{
    const fs::path s = Native(source);
    const fs::path t = Native(target);
    if (SamePath(s, t))
        return 1;
    if (isFolder)
        return MoveFolder(source, target);
    return CopyOneFile(s, t) && PlainDelete(s) ? 1 : 0;
}

BOOL CFileOperation::Delete(const QString &path, BOOL isFolder)
{
    if (!isFolder)
        return DeleteFile(path);
    DeleteFolder(path);
    return Exists(path) ? 0 : 1;
}

BOOL CFileOperation::DeleteFile(const QString &path)
{
    return !path.isEmpty() && DeleteFileAt(Native(path)) ? 1 : 0;
}

BOOL CFileOperation::CreateDirectoryPath(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty())
        return 0;
    // Every level in turn, from the first one after a leading '/'.
    for (qsizetype i = 1; i < bytes.size(); ++i) {
        if (bytes[i] != '/' || bytes[i - 1] == '/')
            continue;
        if (!MakeFolder(fs::path(bytes.left(i).toStdString())))
            return 0;
    }
    return MakeFolder(fs::path(bytes.toStdString())) ? 1 : 0;
}

BOOL CFileOperation::Exists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && LStat(Native(path), &st) ? 1 : 0;
}
