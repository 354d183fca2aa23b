#pragma once

#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// The scanners' document sources, looked for on a thread of its own: the listing opens every
// device, and a network scanner can take long to answer or never answer. The window asks
// Poll() meanwhile. Past the bound the search is given up; its thread is left to end by
// itself and holds nothing of the window's. Such a thread is still in SANE's code (a scanner
// that never answered): the process must not end normally under it, since the end destroys
// what that code may still reach (ListingsEnded).
class CScanSourceSearch
{
public:
    using Lister = std::function<QStringList()>;
    enum State { Searching, Found, GivenUp };

    // Longer than a scanner on the local network takes to open.
    static constexpr int kBoundMs = 30000;

    explicit CScanSourceSearch(Lister lister, int boundMs = kBoundMs);
    ~CScanSourceSearch();
    CScanSourceSearch(const CScanSourceSearch &) = delete;
    CScanSourceSearch &operator=(const CScanSourceSearch &) = delete;

    // Where the search stands; *sources is the list once it is Found.
    State Poll(QStringList *sources);

    // How long the end of the process waits for a search that is still running.
    static constexpr int kEndWaitMs = 2000;
    // Waits at most boundMs for the listings of the process's searches (those given up too)
    // to end: true when none runs any more.
    static bool ListingsEnded(int boundMs);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    std::chrono::steady_clock::time_point m_deadline;
};
