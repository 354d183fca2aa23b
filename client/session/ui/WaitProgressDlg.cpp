#include "WaitProgressDlg.h"

#include "platform/ui/widgets/InputHold.h"

#include <QEventLoop>
#include <QObject>
#include <QProgressDialog>
#include <QTimer>

CWaitProgressDlg::CWaitProgressDlg(QWidget *parent)
    : m_parent(parent)
{}

bool CWaitProgressDlg::Wait(const std::function<bool()> &finished)
{
    if (finished())
        return true;
    // The window takes no clicks or keys from the start: before the box shows, they would
    // reach a dialog that is in the middle of this wait.
    CInputHold hold(m_parent);
    QProgressDialog dialog(QObject::tr("Waiting for the server's answer ..."),
                           QObject::tr("Cancel"),
                           0,
                           0,
                           m_parent);
    dialog.setObjectName(QStringLiteral("WaitForServer"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    // Shown by the timer below, not by the dialog's own estimate.
    dialog.setMinimumDuration(24 * 3600 * 1000);
    dialog.reset();

    QEventLoop loop;
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished())
            loop.quit();
    });
    poll.start(pollMs);
    QTimer::singleShot(showAfterMs, &dialog, [&dialog] { dialog.show(); });
    loop.exec();
    // The loop also ends when the application quits: only an answer that is in counts.
    return finished();
}
