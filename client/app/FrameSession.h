#pragma once

#include "MainFrameSession.h"

#include "platform/kernel/NamedEvent.h"

#include <functional>

// The running client's state for its main window: the process-wide client context, the
// receive connections' resolved address and the new-fax event that programs outside the
// client may wait on.
class CFrameSession : public IMainFrameSession
{
public:
    static constexpr char NewFaxEventName[] = "ORVANE_UI_GOT_RECV_NEW_FAX";

    // boundServers: the further servers whose receive connection is not logged in.
    explicit CFrameSession(std::function<QStringList()> boundServers = {});

    // Told every change of the main server's login (the send connections follow it).
    std::function<void(bool connected)> m_onConnected;

    bool IsConnected() const override;
    void SetConnected(bool connected) override;
    QString ServerAddress() const override;
    QString ResolvedServerAddress() const override;
    QStringList DisconnectedBoundServers() const override;
    void AnnounceNewFax() override;
    QDateTime Now() const override;
    BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::function<QStringList()> m_boundServers;
    NamedEvent m_newFax;
};
