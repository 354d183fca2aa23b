#pragma once

#include "PrintThroughServices.h"

#include "platform/kernel/NamedEvent.h"

// The print-through program's outside world as installed: programs started for real, the
// printer side's done event, message boxes.
class CPrintThroughHost : public IPrintThroughHost
{
public:
    RunResult Run(const QString &program, const QStringList &arguments, DWORD milliseconds) override;
    QString FindProgram(const QString &name) override;
    bool StartViewer(const QString &viewer, const QString &listFile) override;
    void ResetPrintDone() override;
    bool WaitPrintDone(DWORD milliseconds) override;
    int PrintResult() override;
    void ShowMessage(const QString &text) override;
    void SetWhileWaiting(std::function<void(DWORD waited, DWORD bound)> whileWaiting) override
    {
        m_whileWaiting = std::move(whileWaiting);
    }

private:
    // Waits in slices for `done`, at most `bound` ms, telling m_whileWaiting after each.
    bool WaitInSlices(const std::function<bool(DWORD slice)> &done, DWORD bound);

    NamedEvent m_printDone;
    std::function<void(DWORD, DWORD)> m_whileWaiting;
};
