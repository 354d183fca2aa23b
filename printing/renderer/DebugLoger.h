#pragma once

#include <QString>

// The diagnostic log of the fax printer's installer and renderer: one UTF-8 file per process,
// shared by every CDebugLoger object, readable by its owner alone. The first object opens the
// file (its path decides for the whole process) and writes "#DBGLOG+++"; the last one to go
// writes "#DBGLOG---" and closes it. Each line is stamped with the time and with who wrote
// it, so that a job printed through the CUPS backend (which runs as another account) can be
// matched to the user:
//   [2026-12-12 17:56:26.042 / U:"ann" / S:1234 / P:00001F2A / T:00001F2B / WTS:1234 CON:0
//    OS:x64 VER:x64] message
// S and WTS are the session (getsid); Linux has no console session, so CON is 0. Callers end
// their messages with "\r\n".
class CDebugLoger
{
public:
    explicit CDebugLoger(const QString &path);
    ~CDebugLoger();
    CDebugLoger(const CDebugLoger &) = delete;
    CDebugLoger &operator=(const CDebugLoger &) = delete;

    // printf-style message (UTF-8) of at most MaxMessage characters (UTF-16 units; longer ones
    // are cut, never inside a character). Each line is in the file before the call returns, so
    // a killed process keeps all it logged; the closing line is also synced to the disk. Does
    // nothing while no file is open.
    void WriteLog(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void Write(const QString &message);

    static constexpr int MaxMessage = 1024;

private:
    void WriteLine(const char *message, qsizetype size);
};
