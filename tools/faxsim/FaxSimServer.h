#pragma once

#include "FaxSimConfig.h"
#include "FaxSimSession.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// The fax server's side of the wire, for tests and for running the client without a server.
// Each service listens on base port + its offset (login 3001, send fax 3002, voice 3003,
// receive fax 3005, admin 3006, commands 3007 for base 3001); every connection gets the
// greeting, a login check and then its service's script, on a thread of its own.
class FaxSimServer
{
public:
    explicit FaxSimServer(FaxSimConfig config);
    ~FaxSimServer();

    // Binds every service port; with base port 0 a free base is chosen. False when a port
    // cannot be bound.
    bool start(QString *error);
    // Stops accepting, wakes and joins every connection.
    void stop();
    int basePort() const { return m_basePort; }

private:
    struct Listener
    {
        int fd = -1;
        int offset = 0;
        QString service;
    };

    bool bindAll(int base);
    bool bindDiscovery();
    void discoveryLoop();
    void acceptLoop(Listener listener);
    void serve(int fd, int id, const QString &service);
    // Greeting, LOGIN and verdict; true once an account logged in.
    bool login(FaxSimSession &session);
    // BIND of the login reply; "{SELF}" stands for this simulator's own "address:port".
    QString bindText() const;
    // False when the script closed the connection or lost it.
    bool runScript(FaxSimSession &session, const QList<FaxSimStep> &steps);
    void log(int id, const QString &service, const char *direction, const QString &text);

    FaxSimConfig m_config;
    int m_basePort = 0;
    std::vector<Listener> m_listeners;
    int m_discoveryFd = -1;
    std::vector<std::thread> m_threads;
    std::vector<int> m_connections;
    std::mutex m_lock;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_nextId{1};
    FILE *m_log = nullptr;
};
