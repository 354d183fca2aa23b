#include "GuiTest.h"

#include <QDeadlineTimer>

QApplication &TestApplication()
{
    static int argc = 1;
    static char name[] = "orvane-test";
    static char *argv[] = {name, nullptr};
    static QApplication instance(argc, argv);
    return instance;
}

bool ProcessEventsUntil(const std::function<bool()> &cond, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
