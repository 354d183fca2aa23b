#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the program's event loop, as its own Exit command would, when the session asks it to
// end (SIGTERM at logout or shutdown, SIGHUP when its terminal goes, SIGINT from the keyboard):
// the program then winds down on the way every other exit takes, its threads stopped and its
// files closed, instead of dying where it stands. One per process, on the GUI thread, after the
// application object.
class QuitOnSignals : public QObject
{
public:
    explicit QuitOnSignals(QObject *parent = nullptr);
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals &) = delete;
    QuitOnSignals &operator=(const QuitOnSignals &) = delete;

private:
    void OnSignal();

    QSocketNotifier *m_notifier = nullptr;
};
