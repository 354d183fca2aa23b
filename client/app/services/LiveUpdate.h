#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

#include <functional>

class IProgramLauncher;

// The live-update timer's procedure. A countdown of timer ticks runs down; when it reaches 0 the
// live-update program is started with the update query (an HTTP address on the update server),
// the countdown starts again at 60 to 72 and the timer runs at one minute, so that the server is
// asked about once an hour. The program asks the server and answers the user itself.
class CLiveUpdate
{
public:
    static constexpr UINT IDS_LAUNCH_FAILED = 52504;
    static constexpr int PeriodMs = 60000;

    struct Services
    {
        IProgramLauncher *launcher = nullptr;
        // UpdateOptions/DisableLiveUpdate as it stands now (the options dialog changes it).
        std::function<bool()> disabled;
        // Kills (0) or arms the timer.
        std::function<void(int periodMs)> setTimer;
        std::function<DWORD()> tick;
    };

    // installFolder: where the update program lies, ending in '/'.
    CLiveUpdate(const QString &installFolder, const Services &services);

    // One tick of the timer. countdown and periodMs are the application's.
    void CheckLiveUpdate(int *countdown,
                         int *periodMs,
                         DWORD serverId,
                         const QString &serverVersion);

    // "http://<update server>/?act=chkclnupdate&svrid=%08X&swver=%s&clnver=%s".
    static QString UpdateQuery(const QString &server,
                               DWORD serverId,
                               const QString &serverVersion,
                               const QString &clientVersion);

    // The client's own version as the query gives it.
    QString m_strClientVersion;

private:
    QString m_installFolder;
    Services m_services;
};
