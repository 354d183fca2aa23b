#pragma once

#include "platform/base/WinTypes.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

// The client program's process-wide values. The user-interface thread, the receive threads and
// the command connections read them while a receive thread rewrites some at each login, so
// every string sits behind one lock and is handed out as a copy, and every flag is atomic.
class ClientContext
{
public:
    ClientContext() = default;
    ClientContext(const ClientContext &) = delete;
    ClientContext &operator=(const ClientContext &) = delete;

    // The client's own values.
    static ClientContext &Instance();

    // The program folder, where the client writes, ending in '/': the data folder (ORVANE_HOME,
    // an install folder of the account's own, else the account's folder under XDG_DATA_HOME).
    // Fixed on first use unless set explicitly.
    QString ProgramFolder() const;
    void SetProgramFolder(const QString &folder);
    // The install folder, ending in '/': the running executable's folder, from which the
    // client reads its own files ("tools/", "res/", ...). Fixed on first use unless set
    // explicitly.
    QString InstallFolder() const;
    void SetInstallFolder(const QString &folder);

    // The logged-in account: name, password in its stored form (128 lower-case hexadecimal
    // digits), the server address it logged in to, its extension number.
    QString CurrentUserName() const;
    void SetCurrentUserName(const QString &name);
    QString CurrentPassword() const;
    void SetCurrentPassword(const QString &password);
    QString CurrentServerAddress() const;
    void SetCurrentServerAddress(const QString &address);
    QString ExtensionNumber() const;
    void SetExtensionNumber(const QString &extension);

    // What the login left behind: the server's software version and the further server
    // addresses the account is bound to.
    QString ServerSoftwareVersion() const;
    void SetServerSoftwareVersion(const QString &version);
    QStringList BoundServerAddresses() const;
    void SetBoundServerAddresses(const QStringList &addresses);

    // The server a listen-in talks to.
    QString ListenInServerAddress() const;
    void SetListenInServerAddress(const QString &address);

    // The logged-in server's identifier (written by the main receive thread at each login).
    DWORD ServerId() const { return m_serverId.load(); }
    void SetServerId(DWORD id) { m_serverId.store(id); }
    // Permission bits: 0 administrator, 1 distributor, 2 may send.
    int Permission() const { return m_permission.load(); }
    void SetPermission(int bits) { m_permission.store(bits); }
    bool Offline() const { return m_offline.load(); }
    void SetOffline(bool offline) { m_offline.store(offline); }
    // Set while the client counts itself connected to its server.
    bool Connected() const { return m_connected.load(); }
    void SetConnected(bool connected) { m_connected.store(connected); }
    // The window of a connected listen-in dialog (0: none), and whether a listen-in runs.
    HWND ListenInWindow() const { return m_listenInWindow.load(); }
    void SetListenInWindow(HWND window) { m_listenInWindow.store(window); }
    bool ListenInActive() const { return m_listenInActive.load(); }
    void SetListenInActive(bool active) { m_listenInActive.store(active); }
    // The "/odbc" switch: set once from the command line, never cleared.
    bool UseOdbc() const { return m_useOdbc.load(); }
    void SetUseOdbc() { m_useOdbc.store(true); }

private:
    QString Get(const QString &value) const;
    void Put(QString &value, const QString &text);

    mutable std::mutex m_lock;
    mutable QString m_programFolder;
    mutable QString m_installFolder;
    QString m_userName;
    QString m_password;
    QString m_serverAddress;
    QString m_extension;
    QString m_softwareVersion;
    QStringList m_boundServers;
    QString m_listenInServerAddress;

    std::atomic<DWORD> m_serverId{0};
    std::atomic<int> m_permission{0};
    std::atomic<bool> m_offline{false};
    std::atomic<bool> m_connected{false};
    std::atomic<HWND> m_listenInWindow{0};
    std::atomic<bool> m_listenInActive{false};
    std::atomic<bool> m_useOdbc{false};
};
