#include "PackageLauncher.h"

#include "platform/kernel/ChildProcess.h"

#include <QFile>
#include <QFileInfo>

bool CPackageLauncher::Open(const QString &path, const QString &workingFolder)
{
    ChildProcess process;
    if (QFileInfo(path).isExecutable())
        return process.Start(path, {}, SW_SHOWNORMAL, workingFolder);
    return process.Start(QStringLiteral("xdg-open"), {path}, SW_SHOWNORMAL, workingFolder);
}

bool OpensAsProgram(const QString &path)
{
    const QFileInfo info(path);
    if (info.isExecutable())
        return true;
    // What the desktop hands to an installer, an interpreter or a loader grows with what is
    // installed (.deb, .rpm, .jnlp, .pyz, .ps1, .flatpakref, ...): only kinds that open in a
    // viewer count as documents, and everything else as a program.
    static const QStringList documentSuffixes{
        QStringLiteral("txt"),  QStringLiteral("text"), QStringLiteral("md"),
        QStringLiteral("pdf"),  QStringLiteral("htm"),  QStringLiteral("html"),
        QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
        QStringLiteral("gif"),  QStringLiteral("bmp"),  QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("zip"),  QStringLiteral("tar"),
        QStringLiteral("gz"),   QStringLiteral("tgz"),  QStringLiteral("bz2"),
        QStringLiteral("xz"),   QStringLiteral("7z"),
    };
    if (!documentSuffixes.contains(info.suffix().toLower()))
        return true;
    // A document by its name that is a program by its content.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray head = file.read(64);
    return head.startsWith("\x7F"
                           "ELF")
           || head.startsWith("#!") || head.startsWith("MZ")
           || head.trimmed().startsWith("[Desktop Entry]");
}
