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

    // Whether a signal asked the program to end. Kept for the rest of the run: a quit asked
    // before the event loop runs (while a start-up step or a dialog spins a loop of its own,
    // which the quit ends) still ends the program, and no new box waits for an answer.
    static bool Asked();
    // The program's event loop, unless a quit was asked already.
    static int Exec();

private:
    void OnSignal();

    QSocketNotifier *m_notifier = nullptr;
};
