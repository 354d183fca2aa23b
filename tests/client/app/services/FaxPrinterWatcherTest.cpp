#include "client/app/services/FaxPrinterWatcher.h"
#include "client/app/services/CupsPrinterApi.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

// A print system with one queue. hang makes every call wait until release() (or forever).
class FakePrinterApi : public IFaxPrinterApi
{
public:
    bool GetState(const QString &queue, State *state) override
    {
        std::unique_lock<std::mutex> guard(m_lock);
        ++m_calls;
        m_changed.notify_all();
        m_changed.wait(guard, [this] { return !m_hang; });
        m_queues << queue;
        state->exists = m_exists;
        state->offline = m_offline;
        ++m_finished;
        m_changed.notify_all();
        return true;
    }
    bool Resume(const QString &) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_resumes;
        m_offline = false;
        return true;
    }

    void Set(bool exists, bool offline)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_exists = exists;
        m_offline = offline;
    }
    void Hang()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hang = true;
    }
    void Release()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hang = false;
        m_changed.notify_all();
    }
    // Waits (bounded) until every call made so far has returned.
    bool WaitIdle()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(30), [this] {
            return m_finished == m_calls;
        });
    }
    bool Offline()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_offline;
    }
    int Resumes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_resumes;
    }
    QStringList Queues()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_queues;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_exists = true;
    bool m_offline = false;
    bool m_hang = false;
    int m_calls = 0;
    int m_finished = 0;
    int m_resumes = 0;
    QStringList m_queues;
};

TEST(FaxPrinterWatcherTest, CheckAndRepairByPrinterState)
{
    auto api = std::make_shared<FakePrinterApi>();
    CFaxPrinterWatcher watcher(api);

    api->Set(false, false);
    EXPECT_EQ(watcher.CheckFaxPrinter(), 0);
    EXPECT_EQ(watcher.FixFaxPrinter(), 0);
    EXPECT_EQ(api->Resumes(), 0);

    api->Set(true, true);
    EXPECT_EQ(watcher.CheckFaxPrinter(), 0);
    EXPECT_EQ(watcher.FixFaxPrinter(), 1);
    EXPECT_FALSE(api->Offline());
    EXPECT_EQ(watcher.CheckFaxPrinter(), 1);
    // CUPS has no blanks in queue names: the queue is the printer's fixed one.
    EXPECT_EQ(api->Queues().value(0), u"Orvane_Printer"_qs);
}

TEST(FaxPrinterWatcherTest, HangingPrintSystemIsAbandonedAndALaterCallStillWorks)
{
    auto api = std::make_shared<FakePrinterApi>();
    CFaxPrinterWatcher watcher(api);
    watcher.m_dwLimitMs = 50;
    api->Hang();
    EXPECT_EQ(watcher.CheckFaxPrinter(), 0);
    EXPECT_FALSE(watcher.IsPrinterUsable());

    // The abandoned workers answer late (online, 1): their answers must not reach the next
    // call, which finds the printer offline.
    api->Set(true, false);
    api->Release();
    ASSERT_TRUE(api->WaitIdle());
    api->Set(true, true);
    watcher.m_dwLimitMs = CFaxPrinterWatcher::ProbeLimitMs;
    EXPECT_EQ(watcher.CheckFaxPrinter(), 0);
    api->Set(true, false);
    EXPECT_EQ(watcher.CheckFaxPrinter(), 1);
}

TEST(FaxPrinterWatcherTest, BackgroundRoundNeverMakesTheCallerWait)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    auto api = std::make_shared<FakePrinterApi>();
    struct Outcome
    {
        int check = -2, repair = -2;
        bool onGuiThread = false;
    } outcome;
    {
        CFaxPrinterWatcher watcher(api);
        watcher.SetResultHandler([&](int check, int repair) {
            outcome = {check, repair, QThread::currentThread() == app.thread()};
        });

        // Hanging: the call returns at once and a second round is not started meanwhile.
        api->Hang();
        watcher.CheckAndRepair();
        EXPECT_TRUE(watcher.IsBusy());
        watcher.CheckAndRepair();
        api->Set(true, true);
        api->Release();

        QDeadlineTimer deadline(30000);
        while (outcome.check == -2 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(outcome.check, 0);
        EXPECT_EQ(outcome.repair, 1);
        EXPECT_TRUE(outcome.onGuiThread);
        EXPECT_EQ(api->Resumes(), 1);

        // Online: checked, no repair.
        outcome = {};
        watcher.CheckAndRepair();
        deadline = QDeadlineTimer(30000);
        while (outcome.check == -2 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(outcome.check, 1);
        EXPECT_EQ(outcome.repair, -1);

        // A round still under way when the watcher goes tells nobody.
        outcome = {};
        api->Hang();
        watcher.CheckAndRepair();
    }
    api->Release();
    ASSERT_TRUE(api->WaitIdle());
    QCoreApplication::processEvents();
    EXPECT_EQ(outcome.check, -2);
}

TEST(FaxPrinterWatcherTest, RealPrintSystemAnswers)
{
    // Whatever this machine has: no scheduler and no fax printer are valid answers, but the
    // call must come back.
    auto api = std::make_shared<CCupsPrinterApi>();
    IFaxPrinterApi::State state;
    api->GetState(u"Orvane_Printer_Not_Installed_Here"_qs, &state);
    EXPECT_FALSE(state.exists);
    CFaxPrinterWatcher watcher(api);
    const int check = watcher.CheckFaxPrinter();
    EXPECT_TRUE(check == 0 || check == 1);
}

} // namespace
