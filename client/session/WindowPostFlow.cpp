#include "WindowPostFlow.h"

#include "platform/messages/Messages.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct CWindowPostFlow::State
{
    std::mutex lock;
    std::condition_variable reached;
    int pending = 0;
};

namespace {

// Rides in the marker's payload: the window lets it go once it has come to it (or at once,
// when the window is gone), and so tells the worker.
struct FlowMark
{
    std::shared_ptr<void> state;
    void (*reached)(void *) = nullptr;
    ~FlowMark()
    {
        if (reached)
            reached(state.get());
    }
};

} // namespace

CWindowPostFlow::CWindowPostFlow()
    : m_state(std::make_shared<State>())
{}

CWindowPostFlow::~CWindowPostFlow() = default;

void CWindowPostFlow::Step(HWND window, const std::function<bool()> &stop)
{
    if (!window || ++m_nSteps < kStepsPerMark)
        return;
    m_nSteps = 0;
    {
        std::lock_guard guard(m_state->lock);
        ++m_state->pending;
    }
    auto mark = std::make_unique<FlowMark>();
    mark->state = m_state;
    mark->reached = [](void *p) {
        auto *state = static_cast<State *>(p);
        std::lock_guard guard(state->lock);
        --state->pending;
        state->reached.notify_all();
    };
    // A post that fails frees the marker, and with it the count.
    PostMessage(window, WM_POST_FLOW_MARK, 0, CPayload(std::move(mark)));

    const auto deadline = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds(kWaitBoundMs);
    std::unique_lock guard(m_state->lock);
    while (m_state->pending > 1 && std::chrono::steady_clock::now() < deadline) {
        if (stop && stop())
            return;
        m_state->reached.wait_for(guard, std::chrono::milliseconds(50), [this] {
            return m_state->pending <= 1;
        });
    }
}

void CWindowPostFlow::Reset()
{
    m_nSteps = 0;
}

int CWindowPostFlow::Pending() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->pending;
}
