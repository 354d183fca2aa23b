#pragma once

#include "platform/kernel/NamedMutex.h"

#include <QString>

#include <functional>
#include <memory>

// The program's start: one instance per user session, named "OrvaneLiveUpateInstance" as the
// client and older installations know it (the spelling is the name's).
class CHollitApp
{
public:
    static constexpr char MutexName[] = "OrvaneLiveUpateInstance";

    // Takes the instance mutex. False when another instance holds it (or it cannot be made):
    // beep is called and the program ends.
    bool ClaimInstance(const std::function<void()> &beep);

    // The program folder of what Hollit writes (the data folder), ending in '/', and the update
    // query of the command line, kept whole.
    QString m_programFolder;
    QString m_query;

private:
    std::unique_ptr<NamedMutex> m_mutex;
};

// "Speed: 2.5 KB/sec" for the bytes of one second, from the format of string 104.
QString SpeedText(const QString &format, qint64 bytesInSecond);

// The about box's line: "build " and the file version with "," as "." and no blanks.
QString AboutBuildText(const QString &fileVersion);
