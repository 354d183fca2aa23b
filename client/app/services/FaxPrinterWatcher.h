#pragma once

#include "FaxPrinterApi.h"

#include "client/app/PrinterWatcher.h"
#include "platform/base/WinTypes.h"

#include <QObject>

#include <functional>
#include <memory>

// Watches the fax printer queue: the check (1 when the queue exists and is not offline) and the
// repair (1 when the queue was put back to work). The print system may hang, so every call to
// it runs on a worker of its own that the caller waits for at most ProbeLimitMs; a worker still
// busy then is abandoned, never killed, and keeps its own result and completion state alive
// until it ends, so a late answer can neither land in a later call nor in freed memory.
//
// CheckAndRepair does both without making the caller wait at all: a round (check, then the
// repair when the check gave 0) runs in the background, and its outcome reaches the result
// handler as a posted event on the thread that made the watcher (without a QCoreApplication:
// on the round's own thread). A new round is not started while the last one runs.
class CFaxPrinterWatcher : public IPrinterWatcher
{
public:
    static constexpr DWORD ProbeLimitMs = 8000;
    using ResultHandler = std::function<void(int check, int repair)>;

    explicit CFaxPrinterWatcher(std::shared_ptr<IFaxPrinterApi> api,
                                const QString &queue = QString());
    ~CFaxPrinterWatcher() override;
    CFaxPrinterWatcher(const CFaxPrinterWatcher &) = delete;
    CFaxPrinterWatcher &operator=(const CFaxPrinterWatcher &) = delete;

    // Block the caller for at most m_dwLimitMs; 0 after that.
    int CheckFaxPrinter();
    int FixFaxPrinter();

    // IPrinterWatcher
    bool IsPrinterUsable() override { return CheckFaxPrinter() == 1; }
    void RepairPrinter() override { FixFaxPrinter(); }
    void CheckAndRepair() override;

    // A background round is under way.
    bool IsBusy() const;

    // Set before the first round. repair is -1 when no repair was needed.
    void SetResultHandler(ResultHandler handler);
    DWORD m_dwLimitMs = ProbeLimitMs;

private:
    struct Sink;

    std::shared_ptr<IFaxPrinterApi> m_api;
    QString m_queue;
    std::shared_ptr<Sink> m_sink;
    // Receives the rounds' events on the watcher's thread; null without an application.
    std::unique_ptr<QObject> m_receiver;
};
