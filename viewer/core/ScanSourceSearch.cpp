#include "ScanSourceSearch.h"

#include "common/LogFile.h"

#include <mutex>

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
    // The thread keeps the shared state and the lister with what it holds.
    m_thread = std::thread([shared = m_shared, lister = std::move(lister)] {
        QStringList sources = lister ? lister() : QStringList();
        std::lock_guard guard(shared->lock);
        shared->sources = std::move(sources);
        shared->done = true;
    });
}

CScanSourceSearch::~CScanSourceSearch()
{
    bool done = false;
    {
        std::lock_guard guard(m_shared->lock);
        done = m_shared->done;
    }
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
    if (m_shared->done) {
        if (sources)
            *sources = m_shared->sources;
        return Found;
    }
    return std::chrono::steady_clock::now() >= m_deadline ? GivenUp : Searching;
}
