/*
 * Sends one request to several servers in turn and counts the failures.
 */
#include "ServerLoop.h"

#include "client/admin/CmdConnection.h"

CServerLoop::CServerLoop(CAdminFrame &frame, Factory factory)
    : m_frame(frame)
    , m_factory(std::move(factory))
{}

QStringList CServerLoop::ServerList(const QStringList &further)
{
    QStringList servers{QString()};
    servers += further;
    return servers;
}

CServerLoop::Result CServerLoop::Run(const QStringList &servers,
                                     const QString &request,
                                     UINT failTextId)
{
    Result result;
    for (const QString &address : servers) {
        // Without a factory the loop makes real command connections.
        std::unique_ptr<ICommandConnection> connection
            = m_factory ? m_factory(address) : std::make_unique<CCmdConnection>(address);
        connection->SetOwner(0);
        connection->SetKeepConnect(false);
        const AdminReply reply
            = m_frame.Request(*connection, request, CAdminFrame::Wait::Sliced, failTextId);
        // Closed while the connection still exists; it is destroyed at the end of each pass.
        m_frame.Close(connection.get());
        ++result.servers;
        if (!reply.Ok())
            ++result.failures;
        // Overwritten on every pass: accepted, refused, accepted gives servers 3, failures 1 and
        // lastOk true. An empty list leaves it false.
        result.lastOk = reply.Ok();
    }
    return result;
}
