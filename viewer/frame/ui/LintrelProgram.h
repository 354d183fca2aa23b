#pragma once

#include "FrameUiHost.h"

#include "viewer/core/LintrelApp.h"

#include <QString>

// The viewer as main() composes it: the libraries it loads (the recipient picker, the signature
// library) told the viewer's two folders, the host of its windows and the application on the
// command line. main() and the tests that drive the viewer as a user build it here alike; what
// is around it (the Qt application, the widget services) is the caller's.
class CLintrelProgram
{
public:
    CLintrelProgram(const QString &installFolder,
                    const QString &programFolder,
                    const QString &commandLine);
    // Ends the viewer (End).
    ~CLintrelProgram();

    // Starts the viewer (its frame when it has one); false when it ends at once.
    bool Start();
    // Closes the frame, then ends the application: its exit code. Again: nothing more is done.
    int End();

    CFrameUiHost &Host() { return m_host; }
    CLintrelApp &App() { return m_app; }

private:
    CFrameUiHost m_host;
    CLintrelApp m_app;
};
