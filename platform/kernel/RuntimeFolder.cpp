#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

QString RuntimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    QString folder = xdg.isEmpty()
                         ? QStringLiteral("/tmp/orvane-%1/").arg(getuid())
                         : QString::fromLocal8Bit(xdg) + QStringLiteral("/orvane/");
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        QDir().mkpath(folder);
        ::chmod(native.constData(), 0700);
    }
    return folder;
}
