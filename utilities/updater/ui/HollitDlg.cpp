/*
 * Builds the live-update window and runs the update worker behind it. Start makes the message
 * handle, gives the worker a view that posts to it and starts a one-second timer; from then on
 * WindowProc turns the posted messages into label texts, bar values and message boxes. The count
 * of received bytes is shared with that view and emptied at each tick. Cancel and the worker's end
 * both pass through done, which calls Shutdown before the dialog finishes.
 */
#include "HollitDlg.h"

#include "utilities/updater/HollitApp.h"
#include "utilities/updater/PackageLauncher.h"
#include "utilities/updater/PostedUpdateView.h"
#include "utilities/updater/UpdateIds.h"

#include "platform/messages/Messages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <algorithm>

#ifndef ORVANE_FILE_VERSION
// Used when the build defines no file version of its own.
#define ORVANE_FILE_VERSION "1, 0, 0, 0"
#endif

namespace {

QLabel *label(QWidget *parent, int id, const QString &text)
{
    auto *l = new QLabel(text, parent);
    // The object name is the key by which WindowProc finds the control for a posted number.
    l->setObjectName(QString::number(id));
    return l;
}

QProgressBar *bar(QWidget *parent, int id)
{
    auto *b = new QProgressBar(parent);
    b->setObjectName(QString::number(id));
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    return b;
}

} // namespace

// The byte counter is held by shared pointer, so a view left behind with a late worker can still
// add to it after this window is gone.
CHollitDlg::CHollitDlg(QString installFolder, QString programFolder, QString query, QWidget *parent)
    : QDialog(parent)
    , m_installFolder(std::move(installFolder))
    , m_folder(std::move(programFolder))
    , m_query(std::move(query))
    , m_launcher(std::make_unique<CPackageLauncher>())
    , m_received(std::make_shared<std::atomic<qint64>>(0))
{
    setObjectName(QStringLiteral("102"));
    setWindowTitle(LoadString(IDS_CAPTION));
    setWindowIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    m_versionLine = label(this, IDC_VERSION_LINE, tr("Checking new version ...."));
    m_fileLine = label(this, IDC_FILE_LINE, tr("Current file progress"));
    m_fileBar = bar(this, IDC_FILE_PROGRESS);
    m_totalBar = bar(this, IDC_TOTAL_PROGRESS);
    m_statusLine = label(this, IDC_STATUS_LINE, tr("Connecting to update server ....."));
    m_speed = label(this, IDC_SPEED, SpeedText(LoadString(IDS_SPEED), 0));
    m_hide = new QCheckBox(tr("Hide this upgrade window"), this);
    m_hide->setObjectName(QString::number(IDC_HIDE_WINDOW));
    auto *cancel = new QPushButton(tr("Cancel Upgrade"), this);
    cancel->setObjectName(QString::number(IDC_CANCEL_UPGRADE));
    auto *learn = new QPushButton(tr("Learn new features"), this);
    learn->setObjectName(QString::number(IDC_LEARN_FEATURES));
    learn->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_versionLine);
    layout->addSpacing(6);
    layout->addWidget(m_fileLine);
    layout->addWidget(m_fileBar);
    layout->addSpacing(4);
    layout->addWidget(m_totalBar);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_statusLine, 1);
    statusRow->addWidget(m_speed);
    layout->addLayout(statusRow);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_hide);
    buttons->addStretch(1);
    buttons->addWidget(learn);
    buttons->addWidget(cancel);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // reject ends in the overridden done, so cancelling stops the worker before the dialog closes.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // RestoreWindow clears the box and so fires this signal too; acting on the checked state alone
    // keeps it from hiding the window again.
    connect(m_hide, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked)
            HideToTray();
    });

    // Without a notification area a hidden window could never come back.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(windowIcon(), this);
        m_tray->setToolTip(LoadString(IDS_TRAY_TIP));
        connect(m_tray,
                &QSystemTrayIcon::activated,
                this,
                [this](QSystemTrayIcon::ActivationReason r) {
                    // A click is posted as a message, so it reaches RestoreWindow by the same path
                    // as the worker's request to show the window.
                    if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
                        PostMessage(GetSafeHwnd(), WM_HOLLIT_TRAY, 0, 0);
                });
    } else {
        m_hide->setEnabled(false);
    }
}

// The worker posts to the handle, so it is stopped before the handle goes. When done has already
// run Shutdown, there is no worker left to wait for.
CHollitDlg::~CHollitDlg()
{
    Shutdown();
    DestroyHandle();
}

// Has an effect before Start alone, because Start moves the launcher into the worker.
void CHollitDlg::SetLauncher(std::unique_ptr<IPackageLauncher> launcher)
{
    m_launcher = std::move(launcher);
}

void CHollitDlg::SetFileVersion(std::unique_ptr<IFileVersion> reader)
{
    m_versions = std::move(reader);
}

bool CHollitDlg::Start()
{
    // The handle must exist before the worker is made, because its view takes the handle in the
    // constructor.
    if (!GetSafeHwnd() && !CreateHandle(false, this))
        return false;
    if (m_tray)
        m_tray->show();
    // m_launcher is empty after this move, so one window is meant to start one worker.
    m_worker = std::make_unique<CDownloadThread>(m_installFolder,
                                                 m_folder,
                                                 m_query,
                                                 std::make_unique<CPostedUpdateView>(GetSafeHwnd(),
                                                                                     m_received),
                                                 std::move(m_launcher),
                                                 m_timings);
    // The version reader is handed over before the worker starts to run.
    if (m_versions)
        m_worker->SetFileVersion(std::move(m_versions));
    m_worker->Start();
    // The interval of 1000 ms makes the bytes counted between two ticks a rate per second.
    SetTimer(GetSafeHwnd(), IDT_SPEED, 1000);
    return true;
}

// Can run twice, from done and from the destructor, so each step first checks that its object is
// there.
void CHollitDlg::Shutdown()
{
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), IDT_SPEED);
    if (m_worker) {
        m_worker->Stop();
        if (m_worker->Join(m_stopTimeoutMs)) {
            m_worker.reset();
        } else {
            // Nothing is killed: the worker still ends at its next bound. It keeps its object,
            // and the program ends right after this.
            qWarning("Hollit: the update worker did not stop within %d ms", m_stopTimeoutMs);
            // release gives up the object without destroying it, since the running worker still
            // uses it. m_worker is empty afterwards, so a later Shutdown does not wait a second
            // time.
            m_workerJoined = false;
            (void) m_worker.release();
        }
    }
    if (m_tray)
        m_tray->hide();
}

// The base class emits finished, on which the program quits, so the worker must be stopped before
// that call.
void CHollitDlg::done(int result)
{
    Shutdown();
    QDialog::done(result);
}

void CHollitDlg::RestoreWindow()
{
    // Empty until HideToTray has run once; the first showing takes the default place.
    if (!m_savedGeometry.isEmpty())
        restoreGeometry(m_savedGeometry);
    m_hidden = false;
    m_hide->setChecked(false);
    showNormal();
    if (m_tray)
        m_tray->hide();
    // The window manager may keep the focus where it is; raising is all a program may ask.
    raise();
    activateWindow();
}

void CHollitDlg::HideToTray()
{
    if (!m_tray)
        return;
    // Taken before hide, so that RestoreWindow can put the window back where the user had it.
    m_savedGeometry = saveGeometry();
    m_hidden = true;
    hide();
    m_tray->show();
}

void CHollitDlg::OnSpeedTimer()
{
    // exchange reads and clears in one step: bytes the worker adds meanwhile count for the next
    // tick instead of being lost.
    m_speed->setText(SpeedText(LoadString(IDS_SPEED), m_received->exchange(0)));
}

void CHollitDlg::ShowAbout()
{
    QMessageBox::about(this,
                       LoadString(IDS_CAPTION),
                       LoadString(IDS_CAPTION) + QStringLiteral("\n")
                           + AboutBuildText(QStringLiteral(ORVANE_FILE_VERSION)));
}

void CHollitDlg::contextMenuEvent(QContextMenuEvent *event)
{
    // Qt offers no system menu: the about item is the window's context menu instead.
    const QString item = LoadString(IDS_ABOUT_ITEM);
    // Without a text for the item there is no menu to offer.
    if (item.isEmpty())
        return;
    QMenu menu(this);
    menu.addAction(item, this, &CHollitDlg::ShowAbout);
    // exec returns when the menu has closed, so the menu may live on the stack.
    menu.exec(event->globalPos());
}

LRESULT CHollitDlg::WindowProc(MSG &msg)
{
    switch (msg.message) {
    case WM_TIMER:
        if (msg.wParam == IDT_SPEED)
            OnSpeedTimer();
        return 0;
    case WM_HOLLIT_TEXT:
        // The payload is taken even when no label has the number; the text is then dropped.
        if (auto text = msg.TakePayload<QString>()) {
            if (auto *l = findChild<QLabel *>(QString::number(int(msg.wParam))))
                l->setText(*text);
        }
        return 0;
    case WM_HOLLIT_PROGRESS:
        if (auto *b = findChild<QProgressBar *>(QString::number(int(msg.wParam))))
            b->setValue(int(std::clamp<LPARAM>(msg.lParam, 0, 100)));
        return 0;
    case WM_HOLLIT_ASK:
    case WM_HOLLIT_TELL:
        if (auto q = msg.TakePayload<CUpdateQuestion>()) {
            // Messages are still handled while a box is open, so a second box or the end of the
            // work can arrive inside this call. The counter tells the later code how many boxes
            // are up.
            ++m_openBoxes;
            const int answer = ::MessageBox(0, q->text, q->caption, q->flags);
            --m_openBoxes;
            q->Answer(answer);
            // With one notice open, WM_HOLLIT_DONE finds the counter at 1 and sets the flag;
            // closing the notice brings it to 0 and ends the dialog here. With two open, the last
            // one to close does it.
            if (m_openBoxes == 0 && m_endWhenBoxesClose) {
                m_endWhenBoxesClose = false;
                done(QDialog::Accepted);
            }
        }
        return 0;
    case WM_HOLLIT_TRAY:
    case WM_HOLLIT_SHOW:
        RestoreWindow();
        return 0;
    case WM_HOLLIT_DONE:
        // The worker's last notice ("not installed", "package error") is posted just before
        // this: the program ends when the user has closed it, not under it.
        if (m_openBoxes > 0)
            m_endWhenBoxesClose = true;
        else
            done(QDialog::Accepted);
        return 0;
    default:
        return 0;
    }
}
