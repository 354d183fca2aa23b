#pragma once

#include "printing/installer/FaxPrinterInstaller.h"

#include <QDialog>

class QProgressBar;
class QPushButton;
class QThread;

// The installer's window: Install and Uninstall, and the progress of the job. The job runs on
// a worker thread; its progress and its failures come back as queued signals, and only this
// window touches its widgets. With a job from the command line it starts once shown and the
// window closes when the job is done.
class CKelmarkDlg : public QDialog
{
    Q_OBJECT
public:
    CKelmarkDlg(CFaxPrinterInstaller &installer,
                CFaxPrinterInstaller::Job job,
                QWidget *parent = nullptr);
    ~CKelmarkDlg() override;

    void StartJob(CFaxPrinterInstaller::Job job);
    bool LastResult() const { return m_result; }

signals:
    void ProgressChanged(int position);
    void ErrorRaised(const QString &text);
    void JobDone(bool result);

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    CFaxPrinterInstaller &m_installer;
    CFaxPrinterInstaller::Job m_pending;
    QThread *m_worker = nullptr;
    QProgressBar *m_progress;
    QPushButton *m_install;
    QPushButton *m_uninstall;
    bool m_quitWhenDone = false;
    bool m_result = false;
};
