#pragma once

#include "client/admin/AdminTransfers.h"

#include <QFile>
#include <QMap>

#include <vector>

// The download and upload dialogs for the console's tests: a download of a server path that the
// fake "has" writes its bytes to the local path; others fail (or are cancelled when scripted).
// An upload reads the local file and fails for an empty or missing one, as the upload dialog
// refuses them, or when its server name is scripted to fail.
class CFakeTransfers : public IAdminTransfers
{
public:
    Result Download(const ServerDownload &d) override
    {
        downloads.push_back(d);
        if (cancel.contains(d.serverPath))
            return Cancelled;
        const auto it = server.constFind(d.serverPath);
        if (it == server.cend())
            return Failed;
        QFile file(d.localPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return Failed;
        file.write(*it);
        return Done;
    }

    bool Upload(const UploadFileParams &u) override
    {
        uploads.push_back(u);
        QFile file(u.localPath);
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || failUpload.contains(u.serverName))
            return false;
        server.insert(u.serverName, file.readAll());
        return true;
    }

    QMap<QString, QByteArray> server; // server path -> content
    QList<QString> cancel;
    QList<QString> failUpload;
    std::vector<ServerDownload> downloads;
    std::vector<UploadFileParams> uploads;
};
