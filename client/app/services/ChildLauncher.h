/*
 * Declares the launcher that runs programs as child processes, either started and left alone or
 * waited for within a limit.
 */
#pragma once

#include "ProgramLauncher.h"

// The launcher on the platform's child processes.
class CChildLauncher : public IProgramLauncher
{
public:
    bool Launch(const QString &program, const QString &parameters, int showCmd, int *error) override;
    bool Run(const QString &program,
             const QStringList &arguments,
             int waitMs,
             int *exitCode,
             int *error) override;
};
