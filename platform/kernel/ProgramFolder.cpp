#include "ProgramFolder.h"

#include "OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The account owns the folder and may write into it.
bool OwnedAndWritable(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat st = {};
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && ::access(native.constData(), W_OK | X_OK) == 0;
}

} // namespace

QString WithTrailingSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString CacheFolder()
{
    // As XDG has it, a relative XDG_CACHE_HOME counts as unset.
    const QString xdgCacheHome = qEnvironmentVariable("XDG_CACHE_HOME");
    if (xdgCacheHome.startsWith(u'/'))
        return WithTrailingSlash(QDir::cleanPath(xdgCacheHome + QStringLiteral("/orvane")));
    const QString home = qEnvironmentVariable("HOME");
    if (!home.startsWith(u'/'))
        return QString();
    return WithTrailingSlash(QDir::cleanPath(home + QStringLiteral("/.cache/orvane")));
}

QString Tiff2PdfProgram(const QString &installFolder)
{
    return installFolder + QStringLiteral("tools/tiff2pdf");
}

QString InstallFolder()
{
    // Fixed for the life of the process: the executable does not move.
    static const QString folder = WithTrailingSlash(
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2));
    return folder;
}

QString DataFolderFor(const QString &installFolder,
                      const QString &orvaneHome,
                      const QString &xdgDataHome,
                      const QString &home)
{
    if (!orvaneHome.isEmpty())
        return WithTrailingSlash(orvaneHome);
    if (!installFolder.startsWith(QStringLiteral("/usr/")) && OwnedAndWritable(installFolder))
        return WithTrailingSlash(installFolder);
    // As XDG has it, a relative XDG_DATA_HOME counts as unset.
    const QString base = xdgDataHome.startsWith(u'/')
                             ? xdgDataHome
                             : WithTrailingSlash(home) + QStringLiteral(".local/share");
    return WithTrailingSlash(QDir::cleanPath(base + QStringLiteral("/orvane")));
}

QString DataFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    const QString folder = DataFolderFor(InstallFolder(),
                                         qEnvironmentVariable("ORVANE_HOME"),
                                         qEnvironmentVariable("XDG_DATA_HOME"),
                                         home.isEmpty() ? QDir::homePath() : home);
    // The account's own folder below its home: made owner-only on first use (its parents as
    // well where they are missing), as the faxes, logins and address book inside are the
    // account's alone. A folder named by ORVANE_HOME or the install folder is taken as it is.
    if (!QFileInfo::exists(folder) && folder != InstallFolder())
        MakeOwnerOnlyFolder(folder);
    return folder;
}

bool DataFolderIsInstallFolder()
{
    return DataFolder() == InstallFolder();
}
