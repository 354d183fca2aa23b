/*
 * Each start becomes one more entry in calls, in call order, and no process runs; values a method
 * is not given stay empty or zero in its entry.
 */
#pragma once

#include "client/app/services/ProgramLauncher.h"

#include <vector>

// Records the programs the code under test starts and answers from its settings.
struct FakeLauncher : IProgramLauncher
{
    struct Call
    {
        QString program;
        QString parameters;
        QStringList arguments;
        int showCmd = 0;
        int waitMs = 0;
    };

    bool Launch(const QString &program, const QString &parameters, int showCmd, int *error) override
    {
        calls.push_back({program, parameters, {}, showCmd, 0});
        *error = starts ? 0 : 2;
        return starts;
    }
    bool Run(const QString &program,
             const QStringList &arguments,
             int waitMs,
             int *exitCode,
             int *error) override
    {
        calls.push_back({program, QString(), arguments, 0, waitMs});
        *error = starts ? 0 : 2;
        *exitCode = exit;
        return starts;
    }

    // False makes both methods return false with error 2, but the call is still recorded and Run
    // still stores exit.
    bool starts = true;
    int exit = 0;
    std::vector<Call> calls;
};
