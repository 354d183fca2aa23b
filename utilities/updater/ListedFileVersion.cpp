/*
 * Remembers the previous list's version and bare file names, then answers version lookups by name
 * alone, ignoring the folder.
 */
#include "ListedFileVersion.h"

#include "utilities/updater/UpdateReply.h"

#include "platform/text/CodePage.h"

#include <QFileInfo>

CListedFileVersion::CListedFileVersion(const QByteArray &previousList)
{
    const UpdateReply reply = UpdateReply::Parse(FromAnsi(previousList, UserLanguage()));
    // An empty or unusable list leaves both members empty, so every lookup returns an empty
    // version.
    if (!reply.hasNewVersion)
        return;
    m_version = reply.newVersion;
    for (const UpdateFile &file : reply.files) {
        const QString name = UpdateFileName(file.url);
        if (!name.isEmpty())
            m_names.insert(name);
    }
}

QString CListedFileVersion::FileVersion(const QString &path)
{
    return m_names.contains(QFileInfo(path).fileName()) ? m_version : QString();
}
