/*
 * Counts timer ticks down and, when they run out, starts the update program with a query address
 * as its parameter. The countdown and the period belong to the caller and are rewritten here,
 * while the clock, timer and launcher come in as services. The timer is stopped before the launch
 * and armed again after it.
 */
#include "LiveUpdate.h"

#include "ProgramLauncher.h"

#include "platform/kernel/Clock.h"
#include "platform/net/HttpClient.h"
#include "platform/text/WFormat.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

CLiveUpdate::CLiveUpdate(const QString &installFolder, const Services &services)
    : m_installFolder(installFolder)
    , m_services(services)
{}

QString CLiveUpdate::UpdateQuery(const QString &server,
                                 DWORD serverId,
                                 const QString &serverVersion,
                                 const QString &clientVersion)
{
    return QStringLiteral("http://") + server
           + wformat(u"/?act=chkclnupdate&svrid=%08X&swver=%s&clnver=%s",
                     serverId,
                     serverVersion,
                     clientVersion);
}

void CLiveUpdate::CheckLiveUpdate(int *countdown,
                                  int *periodMs,
                                  DWORD serverId,
                                  const QString &serverVersion)
{
    // The timer keeps running while updates are off, so that switching them on again in the
    // options takes effect without a restart.
    if (m_services.disabled && m_services.disabled())
        return;
    // A countdown handed in as 0 or 1 fires on this very tick.
    if (--*countdown > 0)
        return;
    // A tick of 1000 leaves 12, so the next launch is 72 ticks away.
    const DWORD tick = m_services.tick ? m_services.tick() : GetTickCount();
    *countdown = 60 + int(tick % 13);
    // With the timer stopped, no further tick is due while the launch or its failure message is
    // under way.
    if (m_services.setTimer)
        m_services.setTimer(0);
    *periodMs = 0;

    const QString program = m_installFolder + QStringLiteral("Hollit");
    const QString query = UpdateQuery(UpdateServer(), serverId, serverVersion, m_strClientVersion);
    int error = 0;
    if (!m_services.launcher || !m_services.launcher->Launch(program, query, SW_SHOW, &error))
        MessageBox(0, wformat(LoadString(IDS_LAUNCH_FAILED), program, error), QString(), MB_OK);

    *periodMs = PeriodMs;
    if (m_services.setTimer)
        m_services.setTimer(PeriodMs);
}
