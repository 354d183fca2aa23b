#include "viewer/core/ScanSourceSearch.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Polls until the search is no longer Searching, within 10 s.
CScanSourceSearch::State Settled(CScanSourceSearch &search, QStringList *sources)
{
    QElapsedTimer waited;
    waited.start();
    CScanSourceSearch::State state = search.Poll(sources);
    while (state == CScanSourceSearch::Searching && waited.elapsed() < 10000) {
        QThread::msleep(5);
        state = search.Poll(sources);
    }
    return state;
}

} // namespace

// A scanner that answers: its sources. One that does not answer within the bound: given up,
// and the end of the search does not wait for it; the end of the process waits for it within
// a bound, and learns when it has ended.
TEST(ScanSourceSearch, FindsTheSourcesOrGivesUpWithoutWaiting)
{
    QStringList sources;
    {
        CScanSourceSearch search([] { return QStringList{u"Flatbed"_qs}; });
        EXPECT_EQ(Settled(search, &sources), CScanSourceSearch::Found);
        EXPECT_EQ(sources, QStringList{u"Flatbed"_qs});
    }

    // Released at the test's end, so that the hung listing ends with the test.
    auto release = std::make_shared<std::atomic<bool>>(false);
    QElapsedTimer clock;
    clock.start();
    {
        CScanSourceSearch search(
            [release] {
                while (!*release)
                    QThread::msleep(5);
                return QStringList{u"Late"_qs};
            },
            200);
        sources.clear();
        EXPECT_EQ(search.Poll(&sources), CScanSourceSearch::Searching);
        EXPECT_EQ(Settled(search, &sources), CScanSourceSearch::GivenUp);
        EXPECT_TRUE(sources.isEmpty());
    }
    EXPECT_LT(clock.elapsed(), 5000);

    // The listing left to itself is waited for at the process's end, within the bound given.
    clock.restart();
    EXPECT_FALSE(CScanSourceSearch::ListingsEnded(300));
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 5000);
    *release = true;
    EXPECT_TRUE(CScanSourceSearch::ListingsEnded(10000));
}
