/*
 * Builds paths inside a temporary folder and reads and writes whole files there, and gives the
 * folders fixed at build time. Paths to folders end in a slash, so callers append a name directly.
 */
#include "TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempFolder::TempFolder()
    : m_dir(QDir::tempPath() + QStringLiteral("/orvane-test-XXXXXX"))
{}

QString TempFolder::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TempFolder::file(const QString &name) const
{
    return path() + name;
}

bool TempFolder::write(const QString &name, const QByteArray &bytes) const
{
    const QString target = file(name);
    // The name may hold subfolders: for "a/b.txt" the folder "a" is made first, as opening a file
    // creates no folders.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile f(target);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray TempFolder::read(const QString &name) const
{
    QFile f(file(name));
    // A file that cannot be opened and an empty one both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString TestDataFolder()
{
    return QStringLiteral(ORVANE_TEST_DATA_DIR "/");
}

QString BuildBinFolder()
{
    return QStringLiteral(ORVANE_BUILD_BIN_DIR "/");
}

QString ScriptedBinFolder()
{
    return QStringLiteral(ORVANE_SCRIPTED_BIN_DIR "/");
}
