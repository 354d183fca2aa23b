#include "FaxPrinterWatcher.h"

#include "platform/base/DebugTrace.h"
#include "printing/handoff/FaxPrinter.h"

#include <QMetaObject>
#include <QObject>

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
    bool finished = false;
    int result = 0;
};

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

struct CFaxPrinterWatcher::Sink
{
    std::mutex lock;
    bool alive = true;
    QPointer<QObject> target;
    bool hasTarget = false;
    ResultHandler handler;
    std::atomic<bool> busy{false};
};

CFaxPrinterWatcher::CFaxPrinterWatcher(std::shared_ptr<IFaxPrinterApi> api,
                                       QObject *deliverTo,
                                       const QString &queue)
    : m_api(std::move(api))
    , m_queue(queue.isEmpty() ? QString::fromLatin1(FaxPrinterQueue) : queue)
    , m_sink(std::make_shared<Sink>())
{
    m_sink->target = deliverTo;
    m_sink->hasTarget = deliverTo != nullptr;
}

CFaxPrinterWatcher::~CFaxPrinterWatcher()
{
    // A round still under way finishes on its own and tells nobody.
    std::lock_guard<std::mutex> guard(m_sink->lock);
    m_sink->alive = false;
    m_sink->handler = nullptr;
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
    if (m_sink->busy.exchange(true))
        return;
    auto round = [sink = m_sink, api = m_api, queue = m_queue, limit = m_dwLimitMs] {
        const int check = RunBounded(api, queue, Op::Check, limit);
        const int repair = check ? -1 : RunBounded(api, queue, Op::Fix, limit);
        std::unique_lock<std::mutex> guard(sink->lock);
        sink->busy = false;
        if (!sink->alive || !sink->handler)
            return;
        if (!sink->hasTarget) {
            const ResultHandler handler = sink->handler;
            guard.unlock();
            handler(check, repair);
            return;
        }
        if (QObject *target = sink->target.data()) {
            // Runs on the target's thread, where the watcher is also destroyed: alive is
            // looked at again there.
            QMetaObject::invokeMethod(
                target,
                [sink, check, repair] {
                    ResultHandler handler;
                    {
                        std::lock_guard<std::mutex> inner(sink->lock);
                        if (sink->alive)
                            handler = sink->handler;
                    }
                    if (handler)
                        handler(check, repair);
                },
                Qt::QueuedConnection);
        }
    };
    try {
        std::thread(std::move(round)).detach();
    } catch (const std::system_error &) {
        m_sink->busy = false;
    }
}
