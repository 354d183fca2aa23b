#include "ProgramFolder.h"

#include <QFileInfo>

QString WithTrailingSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString DefaultProgramFolder()
{
    const QString home = qEnvironmentVariable("ORVANE_HOME");
    if (!home.isEmpty())
        return WithTrailingSlash(home);
    return WithTrailingSlash(
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2));
}
