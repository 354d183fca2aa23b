#pragma once
// The start of a scripted run as a measurement (build/scripted/Dunmere only), read from the
// environment:
//
//   ORVANE_WATCH_START_MS=N   once a fax list first paints with rows, a line "PAINTED NS" (NS
//                             the monotonic clock in ns, as CLOCK_MONOTONIC gives it to any
//                             process); then for N ms the event loop's longest stall, as
//                             "STALL MS AT" (AT: ms after the paint), the process's CPU time
//                             as "CPU BEFORE AFTER SETTLED" (ms of CPU up to the paint and
//                             from it on; SETTLED: ms after the paint at which the last
//                             100 ms with more than 10 ms of CPU ended), then the end

#include <QObject>
#include <QTimer>

class CStartWatch : public QObject
{
public:
    // Watches from here on when the variable is set; does nothing otherwise.
    CStartWatch();
    ~CStartWatch() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Beat();

    int m_nWatchMs = -1;
    bool m_bPainted = false;
    qint64 m_nPaintedNs = 0;
    qint64 m_nLastNs = 0;
    qint64 m_nWorstNs = 0;
    qint64 m_nWorstAtNs = 0;
    // The process's CPU time at the paint and at the start of the current 100 ms window.
    qint64 m_nCpuAtPaintNs = 0;
    qint64 m_nWindowStartNs = 0;
    qint64 m_nWindowCpuNs = 0;
    qint64 m_nSettledNs = 0;
    QTimer m_beat;
};
