#pragma once

#include "platform/base/WinTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The state of the running client that the main window reports and reads: the connected flag,
// the server addresses, the bound servers, the new-fax announcement and the local clock.
class IMainFrameSession
{
public:
    virtual ~IMainFrameSession() = default;
    virtual bool IsConnected() const = 0;
    virtual void SetConnected(bool connected) = 0;
    virtual QString ServerAddress() const = 0;
    // The address the last connection resolved to; empty when there is none.
    virtual QString ResolvedServerAddress() const = 0;
    // Bound servers whose receive connection is not logged in, in binding order.
    virtual QStringList DisconnectedBoundServers() const = 0;
    // Sets the named event "ORVANE_UI_GOT_RECV_NEW_FAX" for programs outside the client.
    virtual void AnnounceNewFax() = 0;
    virtual QDateTime Now() const = 0;
    // A post to a window of this or another process (the viewer's answers).
    virtual BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};
