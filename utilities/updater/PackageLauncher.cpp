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
    static const QStringList programSuffixes{
        QStringLiteral("sh"),
        QStringLiteral("bash"),
        QStringLiteral("run"),
        QStringLiteral("bin"),
        QStringLiteral("py"),
        QStringLiteral("pl"),
        QStringLiteral("rb"),
        QStringLiteral("jar"),
        QStringLiteral("desktop"),
        QStringLiteral("appimage"),
        QStringLiteral("exe"),
        QStringLiteral("msi"),
        QStringLiteral("com"),
        QStringLiteral("bat"),
        QStringLiteral("cmd"),
        QStringLiteral("elf"),
        QStringLiteral("out"),
        QStringLiteral("x86_64"),
    };
    if (programSuffixes.contains(info.suffix().toLower()))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(64);
    return head.startsWith("\x7F"
                           "ELF")
           || head.startsWith("#!") || head.startsWith("MZ")
           || head.trimmed().startsWith("[Desktop Entry]");
}
