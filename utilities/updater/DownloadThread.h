#pragma once

#include "utilities/updater/UpdateReply.h"
#include "utilities/updater/UpdateServices.h"

#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Bounds of the worker's network waits and its pause between two tries of a file. The defaults
// are the program's; tests shorten them.
struct UpdateTimings
{
    int connectTimeoutMs = 15000;
    int stallTimeoutMs = 30000;
    int retryPauseMs = 1000;
};

// Tries of one file (a failed download or a CRC that does not match) before the update is given
// up: a server that never sends what it lists is not asked for ever.
constexpr int kMaxFileTries = 5;

// The live-update worker: sends the update query, asks the user, stores the download list,
// fetches every listed file into "Update/" below the program folder (resuming a partial one),
// checks each file's CRC-32 and starts the package the reply names. When the program folder
// (the data folder) is not the install folder, the system's package manager owns the programs:
// the package is not started, the user is told where it lies instead. It reports to its window
// through IUpdateView only, and stops reporting and working once the stop flag is set.
class CDownloadThread
{
public:
    // Sizes of a file that could not be sized.
    static constexpr qint64 SizeMissing = -1;  // no Content-Length
    static constexpr qint64 SizeNetError = -2; // the server could not be reached
    static constexpr qint64 SizeNotHttp = -3;  // not an http address

    // Both folders end in '/'; nothing is written below the install folder.
    CDownloadThread(QString installFolder,
                    QString programFolder,
                    QString query,
                    std::unique_ptr<IUpdateView> view,
                    std::unique_ptr<IPackageLauncher> launcher,
                    UpdateTimings timings = {});
    ~CDownloadThread();
    CDownloadThread(const CDownloadThread &) = delete;
    CDownloadThread &operator=(const CDownloadThread &) = delete;

    // The version reader of the files already in "Update/"; by default the previous download
    // list decides (CListedFileVersion).
    void SetFileVersion(std::unique_ptr<IFileVersion> reader) { m_versions = std::move(reader); }

    bool Start();
    void Stop() { m_stop = true; }
    bool IsStopping() const { return m_stop; }
    // Waits at most timeoutMs for the thread's end; true when it ended (then it is joined).
    bool Join(int timeoutMs);

    // The whole run, on the calling thread (the thread runs this).
    void Run();

    qint64 QuerySize(const QString &url);
    QString LastError() const;

private:
    void Status(UINT id);
    void SetText(int controlId, const QString &text);
    void ShowProgress();
    bool Pause();
    bool DownloadFile(UpdateFile &file);
    QString FetchFile(UpdateFile &file);
    void RunPackage(const QString &runName, const QList<UpdateFile> &files);
    // The address to fetch: HTTPS for a host that answered the query over HTTPS.
    QString Secured(const QString &url) const;

    QString m_installFolder;
    QString m_folder;
    QString m_query;
    std::unique_ptr<IUpdateView> m_view;
    std::unique_ptr<IPackageLauncher> m_launcher;
    std::unique_ptr<IFileVersion> m_versions;
    UpdateTimings m_timings;

    std::atomic<bool> m_stop{false};
    QString m_newVersion;
    QSet<QString> m_fetchedNow;
    QSet<QString> m_secureHosts; // hosts that answered over HTTPS in this run
    QSet<QString> m_verified;    // names whose CRC matched in this run
    qint64 m_fileDone = 0;
    qint64 m_fileSize = 0;
    qint64 m_totalDone = 0;
    qint64 m_totalSize = 0;

    mutable std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_done = false;
    QString m_lastError;
    std::thread m_thread;
};
