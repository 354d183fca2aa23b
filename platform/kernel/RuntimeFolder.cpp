#include "RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

QString RuntimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    QString folder = xdg.isEmpty() ? QStringLiteral("/tmp/orvane-%1/").arg(getuid())
                                   : QString::fromLocal8Bit(xdg) + QStringLiteral("/orvane/");
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        QDir().mkpath(folder);
        ::chmod(native.constData(), 0700);
    }
    return folder;
}

QByteArray KernelObjectPath(const QString &name, const char *suffix)
{
    if (name.isEmpty())
        return {};
    QByteArray file;
    for (const char c : name.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '%' || u < 0x20 || u == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            file += '%';
            file += hex[u >> 4];
            file += hex[u & 0xF];
        } else {
            file += c;
        }
    }
    file += suffix;
    if (file.size() > NAME_MAX)
        return {};
    return QFile::encodeName(RuntimeFolder()) + file;
}
