#pragma once

#include "client/store/FaxHeader.h"
#include "platform/base/WinTypes.h"

#include <QString>

#include <memory>

// What the main window asks of its fax-list view: faxes handed over by the viewer, new faxes
// and fax headers from the connections, the unread counts and its commands.
class IMainFrameView
{
public:
    virtual ~IMainFrameView() = default;
    // A fax file with its sidecar for sending; false when it is refused (bad fax number, ...).
    virtual bool SendFaxFiles(const QString &path) = 0;
    // The viewer replied to (print false) or printed a fax of the lists.
    virtual void RefreshList(DWORD taskId, DWORD serverId, bool print) = 0;
    // A fax the receive connection stored (its header in local time).
    virtual void OnNewRecvFax(int code, std::unique_ptr<FAX_HEADER> header) = 0;
    // A status header of a connection, as it came.
    virtual void OnFaxHeader(WPARAM wParam, std::unique_ptr<FAX_HEADER> header) = 0;
    // The connection is back: faxes that were being uploaded are queued again.
    virtual void ResetUploadingFaxes() = 0;
    // Unread faxes of the own inbox and the public inbox together, and of the own inbox.
    virtual int GetNewFaxCount() const = 0;
    virtual int GetMyNewFaxCount() const = 0;
    // Queues a menu command for the view.
    virtual void PostCommand(UINT id) = 0;
    // Selects a folder of the folder tree (2 My Inbox, 3 My Outbox, ...).
    virtual void SelectFolderById(int folderId) = 0;
};
