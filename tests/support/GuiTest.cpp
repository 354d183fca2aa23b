#include "GuiTest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

QApplication &TestApplication()
{
    static QApplication *instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "orvane-test";
        static char *argv[] = {name, nullptr};
        auto *app = new QApplication(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
        return app;
    }();
    return *instance;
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

void WhenBusyBoxShows(QTimer &watch, std::function<void(QProgressDialog &)> act)
{
    QObject::connect(&watch, &QTimer::timeout, [&watch, act = std::move(act)] {
        auto *box = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != u"BusyBox")
            return;
        watch.stop();
        act(*box);
    });
    watch.start(20);
}

bool SaveScreenshot(QWidget *widget, const QString &name)
{
    // The test programs live in build/tests/; a name may hold a folder ("lang/...").
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/")
                         + name + QStringLiteral(".png");
    QDir().mkpath(QFileInfo(path).absolutePath());
    return widget->grab().save(path);
}

// Fontconfig keeps a cache for the life of the process, which LeakSanitizer reports when a
// widget test ends; SANE's test backend loses a reader's buffer when it cancels the reader
// (see SaneTestBackend.cpp). Every widget test links this file, so the hook is always there.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libsane-test.so\n";
}
