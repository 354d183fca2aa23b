#pragma once

#include <QApplication>
#include <QDir>
#include <QWidget>

// One QApplication for a widget test program, made on first use (not at start-up, so that
// listing the tests needs no display). The offscreen platform unless the caller chose one.
inline void EnsureApp()
{
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orvane-widget-test";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
}

// Writes a picture of the widget into screenshots/ of the build folder, to look at.
inline bool SaveScreenshot(QWidget *widget, const QString &name)
{
    // The test programs live in build/tests/.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
