#pragma once

#include "client/admin/UploadFile.h"

#include <QString>

// One server file fetched by the client's download dialog.
struct ServerDownload
{
    QString caption;    // the dialog's title
    QString text;       // its status text
    QString localPath;  // where the file goes (replaced only by a complete download)
    QString serverPath; // "$STG_DIR$..." on the server
    QString serverAddr; // empty: the server of the current login
    bool quiet = false; // no message boxes
};

// The progress dialogs the administration dialogs run for their files: the client's download
// dialog and the console's upload dialog, modal, behind an interface so that the console
// does not depend on the client's windows and tests can script them.
class IAdminTransfers
{
public:
    enum Result { Failed = 0, Done = 1, Cancelled = -1 };
    virtual ~IAdminTransfers() = default;
    virtual Result Download(const ServerDownload &download) = 0;
    // True when the upload dialog ended with OK.
    virtual bool Upload(const UploadFileParams &upload) = 0;
};
