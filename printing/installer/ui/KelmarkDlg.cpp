/*
 * Runs the installer one job at a time off the window's thread and shows how it goes. A button or
 * the first show starts a worker, whose installer callbacks emit signals that are handled later on
 * the window's thread. A non-null m_worker means a job is running: it blocks a second job and
 * closing until the JobDone handler clears it.
 */
#include "KelmarkDlg.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

CKelmarkDlg::CKelmarkDlg(CFaxPrinterInstaller &installer,
                         CFaxPrinterInstaller::Job job,
                         QWidget *parent)
    : QDialog(parent)
    , m_installer(installer)
    , m_pending(job)
    , m_progress(new QProgressBar(this))
    , m_install(new QPushButton(tr("Install"), this))
    , m_uninstall(new QPushButton(tr("Uninstall"), this))
{
    setWindowTitle(LoadString(103));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_install->setObjectName(QStringLiteral("Install"));
    m_uninstall->setObjectName(QStringLiteral("Uninstall"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_install);
    buttons->addWidget(m_uninstall);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Kelmark Version 2.2"), this));
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_install, &QPushButton::clicked, this, [this] {
        StartJob(CFaxPrinterInstaller::InstallJob);
    });
    connect(m_uninstall, &QPushButton::clicked, this, [this] {
        StartJob(CFaxPrinterInstaller::UninstallJob);
    });
    connect(this,
            &CKelmarkDlg::ProgressChanged,
            m_progress,
            &QProgressBar::setValue,
            Qt::QueuedConnection);
    connect(
        this,
        &CKelmarkDlg::ErrorRaised,
        this,
        [this](const QString &text) { MessageBox(0, text, windowTitle(), MB_OK | MB_ICONERROR); },
        Qt::QueuedConnection);
    connect(
        this,
        &CKelmarkDlg::JobDone,
        this,
        [this](bool result) {
            m_result = result;
            // JobDone is emitted from inside the worker's function, so the thread may still be
            // returning from it; it must have ended before the delete, because destroying a
            // running QThread aborts the program.
            if (m_worker) {
                m_worker->wait(10000);
                delete m_worker;
                m_worker = nullptr;
            }
            m_install->setEnabled(true);
            m_uninstall->setEnabled(true);
            if (m_quitWhenDone)
                done(result ? Accepted : Rejected);
        },
        Qt::QueuedConnection);
    // Install and Uninstall call these on the worker thread, so they only emit; Qt allows widgets
    // to be touched on the main thread alone.
    m_installer.Progress = [this](int position) { emit ProgressChanged(position); };
    m_installer.Error = [this](const QString &text) { emit ErrorRaised(text); };
}

CKelmarkDlg::~CKelmarkDlg()
{
    if (m_worker) {
        // The job changes the machine's printers: it is let finish, never cut off.
        m_worker->wait();
        delete m_worker;
    }
    // Both callbacks capture this window, and the installer, held by reference, can outlive it;
    // they are cleared after the wait, when the worker can no longer be calling them.
    m_installer.Progress = nullptr;
    m_installer.Error = nullptr;
}

void CKelmarkDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_pending != CFaxPrinterInstaller::None) {
        m_quitWhenDone = true;
        const auto job = m_pending;
        // Cleared before the start, so that showing the window again does not run the job twice.
        m_pending = CFaxPrinterInstaller::None;
        StartJob(job);
    }
}

void CKelmarkDlg::reject()
{
    // Escape and the title bar's close button both arrive here and do nothing during a job.
    if (!m_worker)
        QDialog::reject();
}

void CKelmarkDlg::StartJob(CFaxPrinterInstaller::Job job)
{
    if (m_worker || job == CFaxPrinterInstaller::None)
        return;
    m_install->setEnabled(false);
    m_uninstall->setEnabled(false);
    m_worker = QThread::create([this, job] {
        const bool result = job == CFaxPrinterInstaller::InstallJob ? m_installer.Install()
                                                                    : m_installer.Uninstall();
        emit JobDone(result);
    });
    m_worker->start();
}
