/*
 * Runs the client unattended from environment variables, as a chain of stages on one 100 ms timer.
 * Tick waits for enough inbox rows, may hand over a fax and wait for the outbox, then prints what
 * it found and saves the picture. If a viewer report is wanted, the same timer is rewired to
 * WaitForViewer; otherwise the event loop is told to exit. m_deadline is set afresh for each
 * stage, so a stage that never completes still prints its result and the run ends.
 */
#include "ClientScript.h"

#include "client/app/MainFrameController.h"
#include "client/app/ui/DunmereHost.h"
#include "client/app/ui/MainFrame.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/store/FaxList.h"
#include "client/store/FaxRecord.h"
#include "common/ReportModel.h"
#include "platform/messages/Messages.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using dunmere::CMainFrame;

QString CClientScript::Account()
{
    return qEnvironmentVariable("ORVANE_TEST_LOGIN");
}

CClientScript::CClientScript(CDunmereHost &host)
    : m_host(host)
    , m_strScreenshot(qEnvironmentVariable("ORVANE_SCREENSHOT"))
    , m_strSendFile(qEnvironmentVariable("ORVANE_SEND_FILE"))
    , m_strViewerShot(qEnvironmentVariable("ORVANE_VIEWER_SHOT"))
    , m_nWanted(qEnvironmentVariableIntValue("ORVANE_SCREENSHOT_FAXES"))
{
    // The timer is a member, so the connection goes with this object and the captured pointer
    // cannot outlive it.
    QObject::connect(&m_shooter, &QTimer::timeout, [this] { Tick(); });
}

void CClientScript::Start()
{
    bool ok = false;
    // ok stays false when the variable is unset or not a number, which tells that apart from a
    // real 0, meaning an exit as soon as the event loop runs.
    const int quitAfterMs = qEnvironmentVariableIntValue("ORVANE_QUIT_AFTER_MS", &ok);
    // exit(), not quit(): quit() would offer the main window a close, which asks the user.
    if (ok && quitAfterMs >= 0)
        QTimer::singleShot(quitAfterMs, qApp, [] { QCoreApplication::exit(0); });
    // Only the picture starts the timer: without it a send file or a viewer report in the
    // environment has no effect.
    if (!m_strScreenshot.isEmpty()) {
        m_deadline = QDeadlineTimer(30000);
        m_shooter.start(100);
    }
}

void CClientScript::Tick()
{
    CMainFrame *frame = m_host.Frame();
    // An unset row count is 0, so the first tick with a frame goes straight on. With no frame
    // there is no wait either: the tick falls through to the "failed" line and the exit.
    const int rows = frame ? frame->Lists().Model(FaxListIds::IDC_LIST_RECV)->GetItemCount() : 0;
    if (frame && rows < m_nWanted && !m_deadline.hasExpired())
        return;
    if (frame && !m_strSendFile.isEmpty() && !m_bHandedOver) {
        // The block number stands for the viewer's window; no window has it, so the answer the
        // viewer would get goes nowhere.
        constexpr int kViewer = 0x5EED;
        // Set before Save, so the fax is handed over once even when Save fails; the outbox wait
        // below then still applies.
        m_bHandedOver = true;
        m_deadline = QDeadlineTimer(60000);
        if (m_handOver.Save(m_strSendFile, kViewer))
            PostMessage(frame->GetSafeHwnd(),
                        CMainFrameController::WM_VIEWER_SEND_FAX,
                        0,
                        LPARAM(kViewer));
        // The posted message is handled after this tick, so the outbox is first looked at on a
        // later one.
        return;
    }
    if (frame && m_bHandedOver) {
        const FaxList *outbox = frame->Lists().GetFaxList(FaxListIds::IDC_LIST_SEND);
        // An empty outbox counts as not sent yet. With three faxes of which two succeeded, sent is
        // 2 and total 3, so the wait goes on; at the deadline the counts are printed as they are.
        int sent = 0;
        for (int i = 0; outbox && i < outbox->GetCount(); ++i)
            sent += outbox->GetAt(i)->m_Status == FAX_STATUS_SUCCESS;
        const int total = outbox ? outbox->GetCount() : 0;
        if ((total == 0 || sent < total) && !m_deadline.hasExpired())
            return;
        std::printf("SENT outbox=%d sent=%d\n", total, sent);
    }
    // Stopped before the output, so no later tick prints it again.
    m_shooter.stop();
    // What My Inbox shows of each fax: its page count and its date.
    const FaxList *inbox = frame ? frame->Lists().GetFaxList(FaxListIds::IDC_LIST_RECV) : nullptr;
    for (int i = 0; inbox && i < inbox->GetCount(); ++i) {
        const CFaxRecord *record = inbox->GetAt(i);
        std::printf("INBOX task=%d pages=%d date=%s\n",
                    record->m_TaskId,
                    record->m_PageTotal,
                    qPrintable(record->m_DateTime.Format(u"%Y-%m-%d")));
    }
    const bool saved = frame && frame->grab().save(m_strScreenshot, "PNG");
    std::printf("SCREENSHOT %s inbox=%d\n", saved ? "saved" : "failed", rows);
    std::fflush(stdout);
    // The viewer is opened only after the grab, so opening it cannot change the picture.
    if (!m_strViewerShot.isEmpty() && OpenFirstFax()) {
        m_deadline = QDeadlineTimer(30000);
        // Without this the timer would call Tick as well, which would print and open everything a
        // second time.
        QObject::disconnect(&m_shooter, nullptr, nullptr, nullptr);
        QObject::connect(&m_shooter, &QTimer::timeout, [this] { WaitForViewer(); });
        m_shooter.start(100);
        return;
    }
    QCoreApplication::exit(0);
}

bool CClientScript::OpenFirstFax()
{
    CMainFrame *frame = m_host.Frame();
    CReportModel *inbox = frame ? frame->Lists().Model(FaxListIds::IDC_LIST_RECV) : nullptr;
    if (!inbox || inbox->GetItemCount() == 0)
        return false;
    // The folder as the user picks it (a sent fax leaves My Outbox chosen).
    frame->Lists().OnCommand(FaxListIds::ID_MY_INBOX);
    // The command may leave another list current; the double click is then not sent and the run
    // ends without a viewer line.
    if (frame->Lists().CurrentListId() != FaxListIds::IDC_LIST_RECV)
        return false;
    // A report left by an earlier run would be taken by WaitForViewer as the answer to this one.
    QFile::remove(m_strViewerShot);
    inbox->SetItemStates(0, RC_ITEM_SELECTED);
    frame->Lists().OnDblClick(FaxListIds::IDC_LIST_RECV);
    return true;
}

void CClientScript::WaitForViewer()
{
    QFile report(m_strViewerShot);
    // The file can be seen half written, so only a closing newline marks it as complete; until
    // then the next tick reads it again.
    if (!report.open(QIODevice::ReadOnly) || !report.readAll().endsWith('\n')) {
        if (!m_deadline.hasExpired())
            return;
        std::printf("VIEWER none\n");
    } else {
        // The check above read to the end, so the file is rewound for the second read. The line
        // brings its own newline.
        report.seek(0);
        std::printf("VIEWER %s", report.readAll().constData());
    }
    m_shooter.stop();
    std::fflush(stdout);
    QCoreApplication::exit(0);
}
