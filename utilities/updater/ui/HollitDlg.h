#pragma once

#include "utilities/updater/DownloadThread.h"

#include "platform/messages/MessageWindow.h"

#include <QByteArray>
#include <QDialog>

#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QSystemTrayIcon;

// The live-update window: version, file and status lines, the two bars, the speed line, "hide
// into the notification area" and Cancel. It starts hidden with its icon in the notification
// area; the worker shows it when the user agrees to upgrade. The worker reports by posted
// messages only.
class CHollitDlg : public QDialog, public CMessageWindow
{
    Q_OBJECT
public:
    // The install folder and the program folder (the data folder) of the worker.
    CHollitDlg(QString installFolder,
               QString programFolder,
               QString query,
               QWidget *parent = nullptr);
    ~CHollitDlg() override;

    // Before Start: the launcher of the package, the worker's timings, its version reader.
    void SetLauncher(std::unique_ptr<IPackageLauncher> launcher);
    void SetTimings(const UpdateTimings &timings) { m_timings = timings; }
    void SetFileVersion(std::unique_ptr<IFileVersion> reader);
    // How long closing waits for the worker (5000 ms).
    void SetStopTimeout(int ms) { m_stopTimeoutMs = ms; }

    // Makes the handle, shows the icon, starts the worker and the speed timer.
    bool Start();
    // Stops the worker (bounded) and the timer; also done when the window closes.
    void Shutdown();

    void RestoreWindow();
    void HideToTray();
    // The speed line's tick.
    void OnSpeedTimer();
    // False once the worker missed the stop bound and was left to end on its own.
    bool WorkerJoined() const { return m_workerJoined; }

protected:
    LRESULT WindowProc(MSG &msg) override;
    void done(int result) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void ShowAbout();

    QString m_installFolder;
    QString m_folder;
    QString m_query;
    UpdateTimings m_timings;
    std::unique_ptr<IPackageLauncher> m_launcher;
    std::unique_ptr<IFileVersion> m_versions;
    std::unique_ptr<CDownloadThread> m_worker;
    std::shared_ptr<std::atomic<qint64>> m_received;
    int m_stopTimeoutMs = 5000;
    bool m_workerJoined = true;
    bool m_hidden = false;
    // Message boxes shown for the worker and still open; the worker's end waits for them.
    int m_openBoxes = 0;
    bool m_endWhenBoxesClose = false;
    QByteArray m_savedGeometry;

    QLabel *m_versionLine = nullptr;
    QLabel *m_fileLine = nullptr;
    QProgressBar *m_fileBar = nullptr;
    QProgressBar *m_totalBar = nullptr;
    QLabel *m_statusLine = nullptr;
    QLabel *m_speed = nullptr;
    QCheckBox *m_hide = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
};
