/*
 * Keeps one process-wide count of accepted faxes and turns it, with the configured line count,
 * into the tagged elements of a busy reply.
 */
#include "FaxSimSendQueue.h"

#include <atomic>

namespace {

// Raised from connection threads, hence atomic; nothing lowers it.
std::atomic<int> g_queued{0};

QString element(const char *tag, const QString &value)
{
    // The repeated %1 fills both tags: LINE_IDLE with 4 gives <LINE_IDLE>4</LINE_IDLE>.
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), value);
}

} // namespace

void FaxSimTaskAccepted()
{
    ++g_queued;
}

QString FaxSimServerBusy(const FaxSimConfig &config)
{
    if (config.busyLines <= 0)
        return QString();
    const QString lines = QString::number(config.busyLines);
    const QString queued = QString::number(g_queued.load());
    return element("LINE_TOTAL", lines) + element("LINE_SEND", lines) + element("LINE_IDLE", lines)
           + element("QUEUE_TOTAL", queued) + element("QUEUE_BEFORE", queued)
           + element("SPACE_ALL", QStringLiteral("100"))
           + element("SPACE_FREE", QStringLiteral("50"));
}
