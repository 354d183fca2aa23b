#pragma once

#include "platform/base/WinTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the print-through program reaches outside itself; tests give a fake.
class IPrintThroughHost
{
public:
    enum class RunResult { Done, Failed, NotStarted, TimedOut };

    virtual ~IPrintThroughHost() = default;

    // Runs a printing program to its end, at most `milliseconds`: Done when it exits with 0,
    // Failed for another exit, NotStarted, or TimedOut (the program is then stopped).
    virtual RunResult Run(const QString &program, const QStringList &arguments, DWORD milliseconds)
        = 0;
    // The path of a program found in PATH, or empty.
    virtual QString FindProgram(const QString &name) = 0;
    // Starts the viewer with a list file as its whole command line, hidden (it shows its own
    // window). False when it does not start.
    virtual bool StartViewer(const QString &viewer, const QString &listFile) = 0;

    // The printer side's signal that it has taken a job: dropped before each job, then waited
    // for with a bound. True when it came.
    virtual void ResetPrintDone() = 0;
    virtual bool WaitPrintDone(DWORD milliseconds) = 0;
    // Once the signal came: what the printer side made of the job, a PrintResult number (0
    // when it wrote the fax), or UnknownPrintResult when it told nothing that can be read.
    static constexpr int UnknownPrintResult = -1;
    virtual int PrintResult() { return 0; }

    virtual void ShowMessage(const QString &text) = 0;

    // Called now and then (a few times a second) while Run or WaitPrintDone waits, with the
    // time waited and the bound, so that the window paints and shows how long it has waited.
    virtual void SetWhileWaiting(std::function<void(DWORD waited, DWORD bound)> whileWaiting)
    {
        (void) whileWaiting;
    }
};
