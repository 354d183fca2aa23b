#pragma once

#include "utilities/updater/UpdateServices.h"

#include <condition_variable>
#include <memory>
#include <mutex>

// A question (or notice) posted to the window; the window answers through the slot.
struct CUpdateQuestion
{
    struct Slot
    {
        std::mutex lock;
        std::condition_variable answered;
        int answer = 0; // 0 while open
    };

    QString text;
    QString caption;
    UINT flags = 0;
    std::shared_ptr<Slot> slot;

    // Called on the window's thread.
    void Answer(int answer) const;
};

// The worker's reports as posted messages to the window `hwnd` (messages of UpdateIds.h).
// The byte counter of the speed line is shared with the window and only ever added to here.
// Posts to a window that is gone are dropped with their payloads.
class CPostedUpdateView : public IUpdateView
{
public:
    CPostedUpdateView(HWND hwnd, std::shared_ptr<std::atomic<qint64>> received);

    void SetText(int controlId, const QString &text) override;
    void SetProgress(int controlId, int percent) override;
    void AddReceived(qint64 bytes) override;
    int Ask(const QString &text,
            const QString &caption,
            UINT flags,
            const std::atomic<bool> &stop) override;
    void Tell(const QString &text, const QString &caption, UINT flags) override;
    void Restore() override;
    void Quit() override;

private:
    HWND m_hwnd;
    std::shared_ptr<std::atomic<qint64>> m_received;
};
