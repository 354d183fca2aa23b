#pragma once

#include <functional>

class QApplication;

// The start every program with windows shares: "--help" prints the usage and ends (0), before
// anything else; otherwise the session's message bus is settled, the Qt application made and
// the widget implementations of the user-interface services installed, and then the program's
// body runs with the application. Its value is the program's exit status. argc is main's own:
// the application keeps a reference to it.
int RunWidgetProgram(int &argc,
                     char *argv[],
                     const char *usage,
                     const std::function<int(QApplication &app)> &body);
