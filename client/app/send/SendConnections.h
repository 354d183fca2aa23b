#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CFaxRecord;

// A server connection that is logged in: its server identifier and the address text that
// command and send connections are made for.
struct SendServer
{
    uint32_t id = 0;
    QString name;
};

// The connections the sending side of the fax lists works through: the application's login
// state, the logged-in main server and the bound servers, and new command and send
// connections. The program implements it on CSendCmdThread and CSendFaxThread, whose results
// reach the view as window messages (WM_FAX_HEADER and the command results); tests fake it.
class ISendConnections
{
public:
    virtual ~ISendConnections() = default;
    // The main server's connection is logged in.
    virtual bool IsOnline() const = 0;
    // The client was started with the offline login.
    virtual bool IsOfflineLogin() const = 0;
    virtual bool HasMainConnection() const = 0;
    // The main server's address text and identifier.
    virtual SendServer MainServer() const = 0;
    virtual int BoundServerCount() const = 0;
    // The connections in the logged-in state, the main server's first, then the bound ones.
    virtual std::vector<SendServer> LoggedInServers() const = 0;
    // The main server's address for its own identifier, else that of the first bound server
    // with the identifier; empty when none has it.
    virtual QString ServerAddressById(uint32_t id) const = 0;
    // GET_SERVER_BUSY on a command connection of its own, waited for (bounded); the reply, or
    // nullopt when none came.
    virtual std::optional<QString> QueryBusy(const QString &server) = 0;
    // Queues a request on a command connection to the server without waiting; the results
    // come back to the view as messages. False when the connection could not be started.
    virtual bool SendCommand(const QString &server, const QString &request) = 0;
    // Starts the upload of the record on a send connection of its own; its progress comes back
    // as fax headers. False when the connection could not be started.
    virtual bool StartUpload(const CFaxRecord &record, const QString &server) = 0;
};
