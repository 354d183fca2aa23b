#pragma once

#include "client/admin/AdminView.h"

#include <QString>

// What a file transfer with the server (an upload, a download) asks of its progress window.
class ITransferView : public IAdminView
{
public:
    virtual void SetCaption(const QString &caption) = 0;
    virtual void SetMessage(const QString &message) = 0;
    // 0 to 100.
    virtual void SetProgress(int percent) = 0;
    // Posts the message to the dialog's own window (it comes back through OnMessage).
    virtual void PostToSelf(UINT message) = 0;
};
