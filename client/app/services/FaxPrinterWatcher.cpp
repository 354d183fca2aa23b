/*
 * Checks and repairs a print queue without letting a hung print system hold the caller. Each call
 * runs on a detached thread and shares a small state block with the caller, who waits on it for a
 * limited time. A background round chains a check and, where needed, a repair on a further thread,
 * then delivers both results through a sink that can outlive the watcher. The sink's lock orders
 * that delivery against the watcher's destruction.
 */
#include "FaxPrinterWatcher.h"

#include "platform/base/DebugTrace.h"
#include "printing/handoff/FaxPrinter.h"

#include "platform/messages/EventHandOff.h"

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

enum class Op { Check, Fix };

// One call's state, shared by the caller and its worker: whoever ends last frees it.
struct Call
{
    std::mutex lock;
    std::condition_variable done;
    // Set under the lock together with the result. The wait tests it, so an answer that arrives
    // before the wait begins is not lost.
    bool finished = false;
    int result = 0;
};

// A missing queue or no answer gives 0 for both operations, so a repair is sent only to a queue
// known to exist.
int RunOp(IFaxPrinterApi &api, const QString &queue, Op op)
{
    IFaxPrinterApi::State state;
    if (!api.GetState(queue, &state) || !state.exists)
        return 0;
    if (op == Op::Check)
        return state.offline ? 0 : 1;
    return api.Resume(queue) ? 1 : 0;
}

int RunBounded(const std::shared_ptr<IFaxPrinterApi> &api,
               const QString &queue,
               Op op,
               DWORD limitMs)
{
    auto call = std::make_shared<Call>();
    try {
        // Captured by value: after a timeout the caller returns while this thread still runs, and
        // references to its locals would dangle.
        std::thread([call, api, queue, op] {
            const int result = RunOp(*api, queue, op);
            std::lock_guard<std::mutex> guard(call->lock);
            call->result = result;
            call->finished = true;
            call->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return 0;
    }
    std::unique_lock<std::mutex> guard(call->lock);
    if (!call->done.wait_for(guard, std::chrono::milliseconds(limitMs), [&] {
            return call->finished;
        })) {
        DebugTrace("CFaxPrinterWatcher: the print system did not answer in time\n");
        return 0;
    }
    return call->result;
}

} // namespace

// A running round holds its own reference, so it can still take the lock and read alive after the
// watcher is gone.
struct CFaxPrinterWatcher::Sink
{
    std::mutex lock;
    bool alive = true;
    QObject *receiver = nullptr; // posted to under the lock only
    ResultHandler handler;
    std::atomic<bool> busy{false};
};

namespace {

// A round's outcome on its way to the watcher's thread.
class RoundEvent : public QEvent
{
public:
    static QEvent::Type Kind()
    {
        static const int kind = QEvent::registerEventType();
        return QEvent::Type(kind);
    }
    RoundEvent(int check, int repair)
        : QEvent(Kind())
        , m_check(check)
        , m_repair(repair)
    {}
    const int m_check;
    const int m_repair;
};

class RoundReceiver : public QObject
{
public:
    explicit RoundReceiver(const std::shared_ptr<void> &sink,
                           std::function<CFaxPrinterWatcher::ResultHandler()> handler)
        : m_sink(sink)
        , m_handler(std::move(handler))
    {}

protected:
    bool event(QEvent *event) override
    {
        // Before anything of the event is read: a round's event was written on its thread.
        EventHandOffAcquire(event);
        if (event->type() != RoundEvent::Kind())
            return QObject::event(event);
        const auto *round = static_cast<RoundEvent *>(event);
        // The getter returns a copy and releases the sink's lock, so the handler may itself set
        // another handler without a deadlock.
        if (const CFaxPrinterWatcher::ResultHandler handler = m_handler())
            handler(round->m_check, round->m_repair);
        return true;
    }

private:
    // Keeps the sink alive for the getter, which holds only a raw pointer to it.
    std::shared_ptr<void> m_sink;
    std::function<CFaxPrinterWatcher::ResultHandler()> m_handler;
};

} // namespace

CFaxPrinterWatcher::CFaxPrinterWatcher(std::shared_ptr<IFaxPrinterApi> api, const QString &queue)
    : m_api(std::move(api))
    , m_queue(queue.isEmpty() ? QString::fromLatin1(FaxPrinterQueue) : queue)
    , m_sink(std::make_shared<Sink>())
{
    if (QCoreApplication::instance()) {
        m_receiver = std::make_unique<RoundReceiver>(m_sink, [sink = m_sink.get()] {
            std::lock_guard<std::mutex> guard(sink->lock);
            return sink->handler;
        });
        m_sink->receiver = m_receiver.get();
    }
}

CFaxPrinterWatcher::~CFaxPrinterWatcher()
{
    // A round still under way finishes on its own and tells nobody; an outcome already posted
    // goes with the receiver.
    {
        // Taking the lock waits out a round that is just posting; one that gets it later sees
        // alive false and stops. This must come before the receiver is destroyed.
        std::lock_guard<std::mutex> guard(m_sink->lock);
        m_sink->alive = false;
        m_sink->receiver = nullptr;
        m_sink->handler = nullptr;
    }
    m_receiver.reset();
}

int CFaxPrinterWatcher::CheckFaxPrinter()
{
    return RunBounded(m_api, m_queue, Op::Check, m_dwLimitMs);
}

int CFaxPrinterWatcher::FixFaxPrinter()
{
    return RunBounded(m_api, m_queue, Op::Fix, m_dwLimitMs);
}

bool CFaxPrinterWatcher::IsBusy() const
{
    return m_sink->busy.load();
}

void CFaxPrinterWatcher::SetResultHandler(ResultHandler handler)
{
    std::lock_guard<std::mutex> guard(m_sink->lock);
    m_sink->handler = std::move(handler);
}

void CFaxPrinterWatcher::CheckAndRepair()
{
    // The exchange sets the flag and reads its old value in one step, so of two simultaneous
    // callers only one starts a round.
    if (m_sink->busy.exchange(true))
        return;
    auto round = [sink = m_sink, api = m_api, queue = m_queue, limit = m_dwLimitMs] {
        const int check = RunBounded(api, queue, Op::Check, limit);
        // Each step has its own limit, so a round with a repair can wait twice that: 16000 ms at
        // the default 8000.
        const int repair = check ? -1 : RunBounded(api, queue, Op::Fix, limit);
        std::unique_lock<std::mutex> guard(sink->lock);
        // Cleared before the outcome is delivered, so the handler can start the next round.
        sink->busy = false;
        if (!sink->alive)
            return;
        if (sink->receiver) {
            auto *event = new RoundEvent(check, repair);
            EventHandOffRelease(event);
            QCoreApplication::postEvent(sink->receiver, event);
            return;
        }
        const ResultHandler handler = sink->handler;
        // The handler runs without the lock, which SetResultHandler takes as well.
        guard.unlock();
        if (handler)
            handler(check, repair);
    };
    try {
        std::thread(std::move(round)).detach();
    } catch (const std::system_error &) {
        // No thread means no round and no outcome for the handler; clearing the flag lets a later
        // call try again.
        m_sink->busy = false;
    }
}
