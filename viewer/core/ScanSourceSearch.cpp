/*
 * Runs a possibly slow listing of scan sources on its own thread, so that the caller can poll for
 * the result and give up after a deadline. The thread and the object share a small locked state
 * that outlives either of them. A process-wide count of running listings lets ListingsEnded wait
 * even for those whose search object is gone.
 */
#include "ScanSourceSearch.h"

#include "common/LogFile.h"

#include <condition_variable>
#include <mutex>

namespace {

// The listings of the process still running. Never destroyed: a listing left to itself reaches
// it when it ends, whenever that is.
struct Listings
{
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
};

Listings &RunningListings()
{
    static Listings *const listings = new Listings;
    return *listings;
}

} // namespace

struct CScanSourceSearch::Shared
{
    std::mutex lock;
    bool done = false;
    QStringList sources;
};

CScanSourceSearch::CScanSourceSearch(Lister lister, int boundMs)
    : m_shared(std::make_shared<Shared>())
    , m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs))
{
    {
        // Counted before the thread starts, so ListingsEnded cannot see zero while a listing is
        // about to begin.
        std::lock_guard guard(RunningListings().lock);
        ++RunningListings().running;
    }
    // The thread keeps the shared state and the lister with what it holds.
    m_thread = std::thread([shared = m_shared, lister = std::move(lister)] {
        // The lister runs without the lock, so Poll does not wait for a slow scanner.
        QStringList sources = lister ? lister() : QStringList();
        {
            std::lock_guard guard(shared->lock);
            shared->sources = std::move(sources);
            shared->done = true;
        }
        Listings &listings = RunningListings();
        {
            std::lock_guard guard(listings.lock);
            --listings.running;
        }
        listings.ended.notify_all();
    });
}

CScanSourceSearch::~CScanSourceSearch()
{
    bool done = false;
    {
        std::lock_guard guard(m_shared->lock);
        done = m_shared->done;
    }
    // Once done is set the thread has just the count left to update, so joining is short.
    if (done) {
        m_thread.join();
    } else {
        WriteLog(nullptr, u"CScanSourceSearch: a scanner that does not answer is left\r\n");
        m_thread.detach();
    }
}

CScanSourceSearch::State CScanSourceSearch::Poll(QStringList *sources)
{
    std::lock_guard guard(m_shared->lock);
    // The result is checked before the deadline, so a listing that ends late is still reported as
    // Found.
    if (m_shared->done) {
        if (sources)
            *sources = m_shared->sources;
        return Found;
    }
    return std::chrono::steady_clock::now() >= m_deadline ? GivenUp : Searching;
}

bool CScanSourceSearch::ListingsEnded(int boundMs)
{
    Listings &listings = RunningListings();
    std::unique_lock guard(listings.lock);
    // Returns false if listings are still running when the time is up.
    return listings.ended.wait_for(guard, std::chrono::milliseconds(boundMs), [&listings] {
        return listings.running == 0;
    });
}
