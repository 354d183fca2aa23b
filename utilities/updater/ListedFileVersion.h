#pragma once

#include "utilities/updater/UpdateServices.h"

#include <QByteArray>
#include <QSet>

// Files on Linux carry no version resource. A file in the update folder belongs to the version
// of the download list it was fetched under: the list of the previous run ("DownList.dat", read
// before the new one replaces it) names the version and its files. A file that list does not
// name has no version. So a file cut off during an earlier run for the same version is resumed,
// and one left from an older version is fetched again.
class CListedFileVersion : public IFileVersion
{
public:
    explicit CListedFileVersion(const QByteArray &previousList);
    QString FileVersion(const QString &path) override;

private:
    QString m_version;
    QSet<QString> m_names;
};
