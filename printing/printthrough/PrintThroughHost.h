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

private:
    NamedEvent m_printDone;
};
