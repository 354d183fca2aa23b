#pragma once

#include "client/admin/AdminFrame.h"

#include <QStringList>

#include <functional>
#include <memory>

// One account change sent to every server of the client's server list in turn, as the
// account and password dialogs do. Each server gets a connection of its own, made for its
// address (an empty address is the server of the current login) with the logged-in account:
// no owner window (so that nothing it posts reaches the dialog; its end after the reply would
// otherwise read as a lost connection), keep-connection off. The request is a synchronous
// request on it; a failure shows its box and the loop goes on with the next server. The
// connection is then stopped within the frame's bound and deleted, so that a server that
// stops answering in the middle of the loop costs one wait and one bounded stop, never a hang.
class CServerLoop
{
public:
    using Factory = std::function<std::unique_ptr<ICommandConnection>(const QString &address)>;

    // factory: null for the client's command connections (CCmdConnection).
    explicit CServerLoop(CAdminFrame &frame, Factory factory = nullptr);

    struct Result
    {
        int servers = 0;
        int failures = 0;
        // Only the last server's answer changes a dialog.
        bool lastOk = false;
    };
    // failTextId: the box for no reply or a refusal ("Send command failed" when a connection
    // cannot start).
    Result Run(const QStringList &servers, const QString &request, UINT failTextId);

    // The server list: the current login's server ("") first, then each further server.
    static QStringList ServerList(const QStringList &further);

private:
    CAdminFrame &m_frame;
    Factory m_factory;
};
