/*
 * Carries a worker's reports to one window as posted messages, so the calling thread touches no
 * widget. Reports go one way; a question alone brings something back. For that, Ask puts a shared
 * slot into the payload and sleeps on it until Answer fills it on the window's thread or the stop
 * flag rises.
 */
#include "PostedUpdateView.h"

#include "utilities/updater/UpdateIds.h"

#include "platform/messages/Messages.h"
#include "platform/ui/MessageBox.h"

#include <chrono>

void CUpdateQuestion::Answer(int answer) const
{
    // A notice from Tell carries no slot, so its answer goes nowhere.
    if (!slot)
        return;
    std::lock_guard<std::mutex> guard(slot->lock);
    slot->answer = answer;
    slot->answered.notify_all();
}

CPostedUpdateView::CPostedUpdateView(HWND hwnd, std::shared_ptr<std::atomic<qint64>> received)
    : m_hwnd(hwnd)
    , m_received(std::move(received))
{}

void CPostedUpdateView::SetText(int controlId, const QString &text)
{
    PostMessage(m_hwnd, WM_HOLLIT_TEXT, WPARAM(controlId), MakePayload<QString>(text));
}

void CPostedUpdateView::SetProgress(int controlId, int percent)
{
    PostMessage(m_hwnd, WM_HOLLIT_PROGRESS, WPARAM(controlId), LPARAM(percent));
}

void CPostedUpdateView::AddReceived(qint64 bytes)
{
    if (m_received)
        m_received->fetch_add(bytes);
}

int CPostedUpdateView::Ask(const QString &text,
                           const QString &caption,
                           UINT flags,
                           const std::atomic<bool> &stop)
{
    // Shared ownership keeps the slot alive for an Answer that comes after Ask has already
    // returned on stop.
    auto slot = std::make_shared<CUpdateQuestion::Slot>();
    if (!PostMessage(m_hwnd,
                     WM_HOLLIT_ASK,
                     0,
                     MakePayload<CUpdateQuestion>(CUpdateQuestion{text, caption, flags, slot})))
        return IDCANCEL;
    // The user may take as long as he likes; the window going away (stop) ends the wait.
    std::unique_lock<std::mutex> lock(slot->lock);
    // Zero means still open, so a wake-up without an answer just goes round again.
    while (slot->answer == 0) {
        if (stop)
            return IDCANCEL;
        // The stop flag is a plain atomic that wakes nobody; the timeout lets the loop notice it
        // within about 100 ms.
        slot->answered.wait_for(lock, std::chrono::milliseconds(100));
    }
    return slot->answer;
}

void CPostedUpdateView::Tell(const QString &text, const QString &caption, UINT flags)
{
    PostMessage(m_hwnd,
                WM_HOLLIT_TELL,
                0,
                MakePayload<CUpdateQuestion>(CUpdateQuestion{text, caption, flags, nullptr}));
}

void CPostedUpdateView::Restore()
{
    PostMessage(m_hwnd, WM_HOLLIT_SHOW, 0, 0);
}

void CPostedUpdateView::Quit()
{
    PostMessage(m_hwnd, WM_HOLLIT_DONE, 0, 0);
}
