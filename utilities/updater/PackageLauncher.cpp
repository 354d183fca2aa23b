#include "PackageLauncher.h"

#include "platform/kernel/ChildProcess.h"

#include <QFileInfo>

bool CPackageLauncher::Open(const QString &path, const QString &workingFolder)
{
    ChildProcess process;
    if (QFileInfo(path).isExecutable())
        return process.Start(path, {}, SW_SHOWNORMAL, workingFolder);
    return process.Start(QStringLiteral("xdg-open"), {path}, SW_SHOWNORMAL, workingFolder);
}
