#pragma once

#include "DiscoverySettings.h"
#include "FoundServerList.h"
#include "platform/base/WinTypes.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// The search for every server on the LAN, on a thread of its own, for the nearby-servers
// dialog: probe, collect the answers, probe again whenever the LAN has been quiet or has only
// repeated itself for a while, until stopped.
//
// The thread never touches a window. Each answer goes to the found handler, called on the
// search thread (the dialog queues it to its own thread); message boxes go through the
// message-box service, which does not keep a worker waiting.
class CFindSvrThread
{
public:
    using FoundHandler = std::function<void(const CFoundServerList::Row &row)>;

    explicit CFindSvrThread(DiscoverySettings settings = DefaultDiscoverySettings());
    // Stops and joins the thread.
    ~CFindSvrThread();
    CFindSvrThread(const CFindSvrThread &) = delete;
    CFindSvrThread &operator=(const CFindSvrThread &) = delete;

    // The owner of the thread's message boxes; without one (the default) no box is shown.
    void SetOwner(HWND owner);
    // Drops the owner and the found handler: nothing reaches the dialog any more.
    void Detach();
    // Called on the search thread for every answer that names a server, changed or not.
    void SetFoundHandler(FoundHandler handler);

    // Starts the search thread. FALSE when it is already running or has run.
    BOOL CreateThread();
    // Ends the search: sets the stop flag and shuts the sockets down, which wakes a receive at
    // once. Only the search thread closes them, so their numbers cannot be reused under it.
    BOOL Stop();
    // Waits for the search thread to end (it ends promptly once stopped).
    void Join();

    // Adds or refreshes the server in the thread's own list and hands the answer on. 1 when a
    // row was added or changed.
    int AddFoundServer(const QString &name, const QString &address, const QString &id);

    // How many probes the search has sent (for tests).
    int ProbeCount() const { return m_probes; }

private:
    void InitInstance();
    void ShowBox(UINT textId, UINT flags, int errorCode = 0);
    void SendProbe();

    DiscoverySettings m_settings;
    std::mutex m_lock; // guards the socket numbers, the owner and the handler
    int m_receiver = -1;
    int m_sender = -1;
    bool m_hasOwner = false;
    HWND m_owner = 0;
    FoundHandler m_found;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_probes{0};
    CFoundServerList m_list; // the search thread's own
    std::thread m_thread;
    bool m_started = false;
};
