/*
 * Measures how responsive the program is just after a report list first paints with rows. An event
 * filter on the whole application catches that paint, prints its time and takes the starting
 * values; a 5 ms timer then looks for late beats and for busy stretches of CPU time. When the
 * watch time is over, Beat prints the results and ends the event loop.
 */
#include "StartWatch.h"

#include "common/ui/ReportCtrl.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kBeatMs = 5;
// The process counts as busy in a window of this length when it spent more CPU than kBusyNs.
constexpr qint64 kWindowNs = 100000000;
// That is a tenth of one core over a window; since all threads are summed, several lightly loaded
// ones can reach it together.
constexpr qint64 kBusyNs = 10000000;

qint64 ClockNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qint64 MonotonicNs()
{
    return ClockNs(CLOCK_MONOTONIC);
}

// Every thread of the process.
qint64 CpuNs()
{
    return ClockNs(CLOCK_PROCESS_CPUTIME_ID);
}

} // namespace

CStartWatch::CStartWatch()
{
    bool ok = false;
    const int watchMs = qEnvironmentVariableIntValue("ORVANE_WATCH_START_MS", &ok);
    if (!ok || watchMs < 0)
        return;
    // Stays -1 when the watch is off, which is how the destructor knows that no filter was
    // installed.
    m_nWatchMs = watchMs;
    // A late beat is counted as a stall, so the timer's own slack has to stay small.
    m_beat.setTimerType(Qt::PreciseTimer);
    m_beat.setInterval(kBeatMs);
    QObject::connect(&m_beat, &QTimer::timeout, [this] { Beat(); });
    qApp->installEventFilter(this);
}

CStartWatch::~CStartWatch()
{
    // qApp is null when the application object went first.
    if (m_nWatchMs >= 0 && qApp)
        qApp->removeEventFilter(this);
}

// Returns false on every path, so the event still reaches its widget. The filter runs before the
// widget does, so the time taken is that of the paint's start.
bool CStartWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (m_bPainted || event->type() != QEvent::Paint)
        return false;
    // A list paints into its viewport.
    auto *viewport = qobject_cast<QWidget *>(watched);
    // Other children of the list, such as a header, have the same parent; the comparison with
    // viewport() rules them out.
    auto *list = viewport ? qobject_cast<CReportCtrl *>(viewport->parentWidget()) : nullptr;
    if (!list || list->viewport() != viewport || !list->model() || list->model()->rowCount() == 0)
        return false;
    m_bPainted = true;
    m_nPaintedNs = MonotonicNs();
    m_nLastNs = m_nPaintedNs;
    m_nCpuAtPaintNs = CpuNs();
    m_nWindowStartNs = m_nPaintedNs;
    m_nWindowCpuNs = m_nCpuAtPaintNs;
    std::printf("PAINTED %lld\n", static_cast<long long>(m_nPaintedNs));
    std::fflush(stdout);
    m_beat.start();
    return false;
}

void CStartWatch::Beat()
{
    const qint64 now = MonotonicNs();
    // The time beyond the planned interval: beats 45 ms apart give a stall of 40 ms. Its place is
    // recorded as the beat before the gap, where the stall began.
    const qint64 stall = now - m_nLastNs - qint64(kBeatMs) * 1000000;
    if (stall > m_nWorstNs) {
        m_nWorstNs = stall;
        m_nWorstAtNs = m_nLastNs - m_nPaintedNs;
    }
    m_nLastNs = now;
    const qint64 cpu = CpuNs();
    // A window closes at the first beat after 100 ms, so a stall makes it longer. If windows
    // ending at 100, 200 and 300 ms used 30, 4 and 12 ms of CPU, the settled time is 300; it stays
    // 0 when none was busy.
    if (now - m_nWindowStartNs >= kWindowNs) {
        if (cpu - m_nWindowCpuNs > kBusyNs)
            m_nSettledNs = now - m_nPaintedNs;
        m_nWindowStartNs = now;
        m_nWindowCpuNs = cpu;
    }
    if (now - m_nPaintedNs < qint64(m_nWatchMs) * 1000000)
        return;
    m_beat.stop();
    std::printf("STALL %.1f %.0f\n", double(m_nWorstNs) / 1e6, double(m_nWorstAtNs) / 1e6);
    std::printf("CPU %.0f %.0f %.0f\n",
                double(m_nCpuAtPaintNs) / 1e6,
                double(cpu - m_nCpuAtPaintNs) / 1e6,
                double(m_nSettledNs) / 1e6);
    std::fflush(stdout);
    // exit(), not quit(): quit() would offer the main window a close, which asks the user.
    QCoreApplication::exit(0);
}
