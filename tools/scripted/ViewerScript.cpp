/*
 * Gives the viewer its unattended behaviour, each function reading its own environment variable
 * and doing nothing when it is unset. Message boxes are answered through a handler, while the
 * other jobs are timers that act once the event loop runs. The two polls carry a 30 second
 * deadline, after which they act on whatever state they find and stop.
 */
#include "ViewerScript.h"

#include "viewer/core/FaxPage.h"
#include "viewer/doc/LintrelDoc.h"
#include "viewer/doc/ui/LintrelView.h"
#include "viewer/frame/ui/FrameUiHost.h"
#include "viewer/frame/ui/MainFrame.h"

#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QTimer>

using lintrel::CMainFrame;

void ViewerScript::AnswerMessageBoxes()
{
    // Set only for a valid number, so 0 is a usable answer and any other text leaves the boxes as
    // they are. The handler keeps its own copy of the answer and ignores the box's text and
    // buttons.
    bool scripted = false;
    const int answer = qEnvironmentVariableIntValue("ORVANE_TEST_ANSWER", &scripted);
    if (scripted)
        SetMessageBoxHandler(
            [answer](HWND, const QString &, const QString &, UINT) { return answer; });
}

void ViewerScript::CloseDialogWhenAsked()
{
    const QString path = qEnvironmentVariable("ORVANE_CLOSE_DIALOG_WHEN");
    if (path.isEmpty())
        return;
    auto *poll = new QTimer(qApp);
    const QDeadlineTimer deadline(30000);
    // Once the file is there, the polling goes on until a dialog is up to be closed (or the
    // deadline passes, when whatever dialog is up is closed).
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, path] {
        // Read once per tick, so both tests below agree even if the deadline passes between them.
        const bool expired = deadline.hasExpired();
        if (!expired && !QFile::exists(path))
            return;
        // A modal dialog runs its own event loop, in which this timer still fires. The result is
        // null when nothing modal is up or when it is not a QDialog.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog)
            dialog->reject();
        // One dialog is closed at most; later ones are left to the user.
        if (dialog || expired)
            poll->stop();
    });
    poll->start(50);
}

void ViewerScript::QuitWhenAsked()
{
    bool ok = false;
    const int quitAfterMs = qEnvironmentVariableIntValue("ORVANE_QUIT_AFTER_MS", &ok);
    // exit(), not quit(): quit() would offer the main window a close, which may ask the user.
    if (ok && quitAfterMs >= 0)
        QTimer::singleShot(quitAfterMs, qApp, [] { QCoreApplication::exit(0); });
}

void ViewerScript::ReportShownPage(CFrameUiHost &host)
{
    const QString path = qEnvironmentVariable("ORVANE_VIEWER_SHOT");
    if (path.isEmpty())
        return;
    auto *poll = new QTimer(qApp);
    const QDeadlineTimer deadline(30000);
    // host is held by reference and must outlive the poll. The frame is asked for on each tick, as
    // it may not exist yet.
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, path, &host] {
        CMainFrame *frame = host.Frame();
        // The view is no QObject of its own kind (no meta-object): found by its C++ type.
        CLintrelView *view = nullptr;
        for (QWidget *child : frame ? frame->findChildren<QWidget *>() : QList<QWidget *>()) {
            if ((view = dynamic_cast<CLintrelView *>(child)))
                break;
        }
        const CFaxPage *page = frame ? frame->Doc().GetCurPage() : nullptr;
        // After the deadline the report is written all the same, with zeros for what is missing,
        // so a waiting reader still gets a complete line.
        if ((!view || !page || !view->isVisible()) && !deadline.hasExpired())
            return;
        poll->stop();
        int ink = 0;
        if (view && page) {
            // Grabs the viewport rather than the page's own data, so the count covers what is
            // really painted at the current zoom and scroll position.
            const QImage shown = view->viewport()->grab().toImage();
            // Each pixel with a grey value below 96 of 255 adds one: black counts, mid grey at 128
            // does not.
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x)
                    ink += qGray(shown.pixel(x, y)) < 96;
            }
        }
        // Opening for writing empties an older report. The newline at the end of the line tells
        // the reader that it is whole.
        QFile report(path);
        if (report.open(QIODevice::WriteOnly)) {
            report.write(QStringLiteral("pages=%1 width=%2 height=%3 ink=%4\n")
                             .arg(frame ? frame->Doc().GetPageCount() : 0)
                             .arg(page ? page->GetWidth() : 0)
                             .arg(page ? page->GetHeight() : 0)
                             .arg(ink)
                             .toUtf8());
        }
        // Reached even when the file could not be opened, so the program ends either way.
        QCoreApplication::exit(0);
    });
    poll->start(200);
}
