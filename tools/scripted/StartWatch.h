#pragma once
// The start of a scripted run as a measurement (build/scripted/Dunmere only), read from the
// environment:
//
//   ORVANE_WATCH_START_MS=N   once a fax list first paints with rows, a line "PAINTED NS" (NS
//                             the monotonic clock in ns, as CLOCK_MONOTONIC gives it to any
//                             process); then for N ms the event loop's longest stall, as
//                             "STALL MS AT" (AT: ms after the paint), then the end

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
    QTimer m_beat;
};
