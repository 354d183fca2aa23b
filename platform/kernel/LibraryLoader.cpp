/*
 * Opens libraries on demand from the folder this code's own library was loaded from, and looks up
 * one function in each; a failed open and a failed lookup share one error path to the trace and
 * the caller.
 */
#include "LibraryLoader.h"

#include "platform/base/DebugTrace.h"

#include <QFileInfo>

#include <dlfcn.h>

QString SystemLibraryPath(const char *fileName)
{
    // This function's own library is one of the system's: its folder is theirs.
    static const QString folder = [] {
        Dl_info info = {};
        if (!::dladdr(reinterpret_cast<void *>(&SystemLibraryPath), &info) || !info.dli_fname)
            return QString();
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + u'/';
    }();
    // Without a known folder this is the bare file name, which dlopen looks up along its own
    // search path.
    return folder + QString::fromUtf8(fileName);
}

void *LoadSystemLibraryEntry(const char *fileName, const char *entry, QString *error)
{
    const QByteArray path = QFile::encodeName(SystemLibraryPath(fileName));
    // Never unloaded: the objects it made live until the process ends.
    void *const handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    void *const address = handle ? ::dlsym(handle, entry) : nullptr;
    if (!address) {
        // Null when the symbol exists but its address is null, hence the substitute text.
        const char *const reason = ::dlerror();
        const QString text = reason ? QString::fromLocal8Bit(reason)
                                    : QStringLiteral("%1: no %2")
                                          .arg(QFile::decodeName(path), QString::fromLatin1(entry));
        DebugTrace(("LoadSystemLibraryEntry: " + text.toUtf8() + "\n").constData());
        if (error)
            *error = text;
    }
    return address;
}
