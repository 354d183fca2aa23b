/*
 * Wraps a program's body in the shared start-up; the application lives only until the body
 * returns.
 */
#include "WidgetProgram.h"

#include "WidgetUi.h"

#include "platform/kernel/ProgramUsage.h"
#include "platform/kernel/SessionBus.h"

#include <QApplication>

int RunWidgetProgram(int &argc,
                     char *argv[],
                     const char *usage,
                     const std::function<int(QApplication &app)> &body)
{
    if (CProgramUsage::PrintWhenAsked(argc, argv, usage))
        return 0;
    CSessionBus::Settle();
    QApplication app(argc, argv);
    // Needs the application made above: the title-width filter is installed only when qApp is set.
    InstallWidgetUi();
    return body(app);
}
