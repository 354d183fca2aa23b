#pragma once

#include <QGuiApplication>

// The one application object of the viewer's core tests: a GUI one (cursors need it) on the
// offscreen platform unless the caller chose another.
inline QGuiApplication &ViewerTestApp()
{
    static QGuiApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_viewer_core";
        static char *argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}
