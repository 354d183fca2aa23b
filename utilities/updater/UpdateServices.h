#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

#include <atomic>

// What the update worker reports to its window. Called on the worker thread: an
// implementation never touches a widget there, it posts.
class IUpdateView
{
public:
    virtual ~IUpdateView() = default;

    // The texts of the version line (1002), the file line (1000) and the status line (1006).
    virtual void SetText(int controlId, const QString &text) = 0;
    // The bars of the current file (1001) and of all files (1003), 0 to 100.
    virtual void SetProgress(int controlId, int percent) = 0;
    // Bytes received, for the speed line.
    virtual void AddReceived(qint64 bytes) = 0;
    // A question for the user (IDYES, IDNO ...). Returns IDCANCEL as soon as stop is set, so
    // that a window that closes is never waited for.
    virtual int Ask(const QString &text,
                    const QString &caption,
                    UINT flags,
                    const std::atomic<bool> &stop)
        = 0;
    // A notice that nobody waits for.
    virtual void Tell(const QString &text, const QString &caption, UINT flags) = 0;
    // The window shows itself.
    virtual void Restore() = 0;
    // The work is over: the window closes and the program ends.
    virtual void Quit() = 0;
};

// Starts the installation package.
class IPackageLauncher
{
public:
    virtual ~IPackageLauncher() = default;
    virtual bool Open(const QString &path, const QString &workingFolder) = 0;
};

// The version a file in the update folder belongs to; empty when it has none.
class IFileVersion
{
public:
    virtual ~IFileVersion() = default;
    virtual QString FileVersion(const QString &path) = 0;
};
