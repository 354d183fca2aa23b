#include "DownloadThread.h"

#include "utilities/updater/FileCrc.h"
#include "utilities/updater/ListedFileVersion.h"
#include "utilities/updater/PackageLauncher.h"
#include "utilities/updater/UpdateIds.h"

#include "platform/net/HttpClient.h"
#include "platform/text/CodePage.h"
#include "platform/text/WFormat.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace {

int percent(qint64 part, qint64 whole)
{
    // Sizes that could not be learnt are never divisors.
    if (whole <= 0 || part <= 0)
        return 0;
    return int(qMin<qint64>(100, part * 100 / whole));
}

} // namespace

CDownloadThread::CDownloadThread(QString installFolder,
                                 QString programFolder,
                                 QString query,
                                 std::unique_ptr<IUpdateView> view,
                                 std::unique_ptr<IPackageLauncher> launcher,
                                 UpdateTimings timings)
    : m_installFolder(std::move(installFolder))
    , m_folder(std::move(programFolder))
    , m_query(std::move(query))
    , m_view(std::move(view))
    , m_launcher(std::move(launcher))
    , m_timings(timings)
{}

CDownloadThread::~CDownloadThread()
{
    // Every wait of the worker ends soon after the stop flag is set (transfers abort, the
    // question returns, pauses end), so this join is bounded by the worker's own bounds.
    Stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool CDownloadThread::Start()
{
    if (m_thread.joinable())
        return false;
    m_thread = std::thread([this] {
        Run();
        std::lock_guard<std::mutex> guard(m_lock);
        m_done = true;
        m_ended.notify_all();
    });
    return true;
}

bool CDownloadThread::Join(int timeoutMs)
{
    if (!m_thread.joinable())
        return true;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_ended.wait_for(lock, std::chrono::milliseconds(qMax(0, timeoutMs)), [this] {
                return m_done;
            }))
            return false;
    }
    m_thread.join();
    return true;
}

QString CDownloadThread::LastError() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastError;
}

void CDownloadThread::SetText(int controlId, const QString &text)
{
    if (!m_stop)
        m_view->SetText(controlId, text);
}

void CDownloadThread::Status(UINT id)
{
    SetText(IDC_STATUS_LINE, LoadString(id));
}

void CDownloadThread::ShowProgress()
{
    if (m_stop)
        return;
    m_view->SetProgress(IDC_FILE_PROGRESS, percent(m_fileDone, m_fileSize));
    m_view->SetProgress(IDC_TOTAL_PROGRESS, percent(m_totalDone, m_totalSize));
}

bool CDownloadThread::Pause()
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(m_timings.retryPauseMs);
    while (!m_stop && steady_clock::now() < end)
        std::this_thread::sleep_for(milliseconds(20));
    return !m_stop;
}

void CDownloadThread::Run()
{
    if (!IsHttpUrl(m_query)) {
        m_view->Quit();
        return;
    }

    // The query: a network error leaves the reply empty or partial, which then offers nothing.
    Status(IDS_CHECKING_UPDATE);
    QByteArray replyBytes;
    HttpOptions options;
    options.connectTimeoutMs = m_timings.connectTimeoutMs;
    options.stallTimeoutMs = m_timings.stallTimeoutMs;
    options.stop = &m_stop;
    HttpTransfer query;
    constexpr qsizetype maxReply = 1 << 20;
    const auto ask = [&](const QString &url) {
        replyBytes.clear();
        return HttpFetch(
            url,
            options,
            [&](const HttpTransfer &, const char *data, qsizetype size) {
                replyBytes.append(data, size);
                return replyBytes.size() <= maxReply;
            },
            &query);
    };
    // A server named without a port is asked over HTTPS on its standard one: then the query
    // and every file of that server go over it, with the certificate checked. One that cannot
    // be reached that way is not asked in plain HTTP instead, where anyone on the way could
    // answer for it (and refuse port 443 to get there). Plain HTTP is only for a server whose
    // port the configuration names, and the user is told so before anything is fetched.
    const QString https = HttpsForm(m_query);
    const bool plain = https.isEmpty();
    if (!plain)
        m_secureHosts.insert(UrlHost(https));
    const bool answered = ask(plain ? m_query : https);
    if (!answered) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lastError = query.errorText;
    }
    if (m_stop)
        return;
    if (!answered) {
        // No reply says nothing about the versions: the version line says that the check
        // failed, with the error, not that the client is up to date. The program then ends as
        // after an answer that offers nothing: a check the client's timer starts in the
        // background leaves no box waiting for the user.
        SetText(IDC_VERSION_LINE, wformat(LoadString(IDS_SERVER_UNREACHABLE), LastError()));
        m_view->Quit();
        return;
    }
    Status(IDS_VERSION_VERIFIED);

    const UpdateReply reply = UpdateReply::Parse(FromAnsi(replyBytes, UserLanguage()));
    if (!reply.hasNewVersion) {
        SetText(IDC_VERSION_LINE, LoadString(IDS_LATEST_VERSION));
        if (!m_stop)
            m_view->Quit();
        return;
    }

    QString question = LoadString(IDS_ASK_UPGRADE);
    if (plain)
        question += QStringLiteral("\n\n") + LoadString(IDS_ASKED_IN_PLAIN_HTTP);
    if (m_view->Ask(question,
                    LoadString(IDS_CAPTION),
                    MB_YESNO | MB_ICONQUESTION | MB_TOPMOST,
                    m_stop)
        != IDYES) {
        if (!m_stop)
            m_view->Quit();
        return;
    }
    if (m_stop)
        return;
    m_view->Restore();

    // The download list of the previous run tells which version the files in "Update/" belong
    // to; read it before this run's list replaces it.
    const QString updateFolder = m_folder + QStringLiteral("Update/");
    const QString listPath = updateFolder + QStringLiteral("DownList.dat");
    if (!m_versions) {
        QFile previous(listPath);
        QByteArray previousBytes;
        if (previous.open(QIODevice::ReadOnly))
            previousBytes = previous.read(maxReply);
        m_versions = std::make_unique<CListedFileVersion>(previousBytes);
    }
    QDir().mkpath(updateFolder);
    {
        QFile list(listPath);
        if (list.open(QIODevice::WriteOnly | QIODevice::Truncate))
            list.write(replyBytes);
    }

    m_newVersion = reply.newVersion;
    const QString current = ClientVersionFromQuery(m_query);
    SetText(IDC_VERSION_LINE, wformat(LoadString(IDS_UPGRADING_FROM), current, m_newVersion));

    QList<UpdateFile> files = reply.files;
    m_totalSize = 0;
    for (UpdateFile &file : files) {
        if (m_stop)
            return;
        // A file whose name would leave "Update/" is neither sized nor fetched.
        file.size = UpdateFileName(file.url).isEmpty() ? 0 : QuerySize(file.url);
        if (file.size > 0)
            m_totalSize += file.size;
    }

    for (UpdateFile &file : files) {
        if (m_stop)
            return;
        if (file.size > 0 && !DownloadFile(file)) {
            // Given up: nothing of this update is opened.
            Status(IDS_GIVEN_UP);
            if (!m_stop)
                m_view->Tell(LoadString(IDS_GIVEN_UP),
                             LoadString(IDS_CAPTION),
                             MB_OK | MB_ICONERROR);
            if (!m_stop)
                m_view->Quit();
            return;
        }
    }
    if (m_stop)
        return;
    Status(IDS_DOWNLOAD_FINISHED);
    RunPackage(reply.run, files);
    if (!m_stop)
        m_view->Quit();
}

QString CDownloadThread::Secured(const QString &url) const
{
    const QString https = HttpsForm(url);
    return !https.isEmpty() && m_secureHosts.contains(UrlHost(https)) ? https : url;
}

qint64 CDownloadThread::QuerySize(const QString &url)
{
    if (!IsHttpUrl(url))
        return SizeNotHttp;
    HttpOptions options;
    options.connectTimeoutMs = m_timings.connectTimeoutMs;
    options.stallTimeoutMs = m_timings.stallTimeoutMs;
    options.stop = &m_stop;
    options.headers = {"Pragma: no-cache", "Cache-Control: no-cache"};
    HttpTransfer transfer;
    if (!HttpQueryHeaders(Secured(url), options, &transfer)) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lastError = transfer.errorText;
        }
        if (!m_stop && !transfer.stopped)
            m_view->Tell(wformat(LoadString(IDS_NETWORK_ERROR), transfer.errorText),
                         QString(),
                         MB_OK | MB_ICONERROR);
        return SizeNetError;
    }
    // An error page's length is not the file's size.
    if (transfer.status < 200 || transfer.status > 299)
        return SizeMissing;
    return transfer.contentLength < 0 ? SizeMissing : transfer.contentLength;
}

bool CDownloadThread::DownloadFile(UpdateFile &file)
{
    const QString name = UpdateFileName(file.url);
    if (name.isEmpty())
        return true; // a name that would leave "Update/" or names no file: not fetched
    Status(IDS_DOWNLOADING_FILE);
    SetText(IDC_FILE_LINE, wformat(LoadString(IDS_DOWNLOADING_NAME), name));
    // Each try counts this file's bytes afresh on top of the files before it.
    const qint64 totalBefore = m_totalDone;
    for (int tries = 1;; ++tries) {
        if (m_stop)
            return false;
        m_totalDone = totalBefore;
        const QString path = FetchFile(file);
        if (m_stop)
            return false; // a partial file stays for the next run to resume
        if (path.isEmpty()) {
            Status(IDS_DOWNLOAD_ERROR);
        } else if (CrcText(FileCrc32(path)) == file.crc) {
            break;
        } else {
            QFile::remove(path);
            Status(IDS_VERIFY_FAILED);
        }
        if (tries >= kMaxFileTries || !Pause())
            return false;
    }
    SetText(IDC_FILE_LINE, LoadString(IDS_DOWNLOAD));
    m_verified.insert(name);
    return true;
}

QString CDownloadThread::FetchFile(UpdateFile &file)
{
    const QString path = m_folder + QStringLiteral("Update/") + UpdateFileName(file.url);
    QFileInfo info(path);
    // A file this run has written to belongs to the new version already.
    if (info.exists() && !m_fetchedNow.contains(path)
        && m_versions->FileVersion(path) != m_newVersion)
        QFile::remove(path);
    info.refresh();
    const qint64 have = info.exists() ? info.size() : 0;
    m_fileSize = file.size;
    if (have == file.size) {
        m_fileDone = have;
        m_totalDone += have;
        ShowProgress();
        return path;
    }

    const bool resume = have > 0 && have < file.size;
    QFile out(path);
    if (!out.open(resume ? QIODevice::WriteOnly | QIODevice::Append
                         : QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lastError = out.errorString();
        return QString();
    }
    m_fetchedNow.insert(path);
    m_fileDone = resume ? have : 0;
    m_totalDone += m_fileDone;

    HttpOptions options;
    options.connectTimeoutMs = m_timings.connectTimeoutMs;
    options.stallTimeoutMs = m_timings.stallTimeoutMs;
    options.stop = &m_stop;
    options.headers = {"Pragma: no-cache", "Cache-Control: no-cache"};
    if (resume) {
        options.headers += {"Accept: */*",
                            "User-Agent:  Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)",
                            "Range:bytes=" + QByteArray::number(have) + "-"};
    }

    bool checked = false;
    bool writeFailed = false;
    bool tooLong = false;
    HttpTransfer transfer;
    const bool ok = HttpFetch(
        Secured(file.url),
        options,
        [&](const HttpTransfer &t, const char *data, qsizetype size) {
            if (!checked) {
                checked = true;
                if (t.status == 206 && resume && t.rangeStart == have) {
                    // The rest of the file: its size stays the whole file's, as listed.
                    if (t.rangeTotal > 0 && t.rangeTotal != file.size) {
                        tooLong = t.rangeTotal > file.size;
                        return false;
                    }
                } else if (t.status >= 200 && t.status <= 299 && t.status != 206) {
                    // The whole file, also from a server that ignores the range: start over.
                    if (m_fileDone > 0) {
                        m_totalDone -= m_fileDone;
                        m_fileDone = 0;
                        out.resize(0);
                        out.seek(0);
                    }
                    if (t.contentLength > file.size)
                        tooLong = true;
                    if (t.contentLength >= 0 && t.contentLength != file.size)
                        return false;
                } else {
                    return false; // an error page or a range we did not ask for
                }
            }
            // Never more than the size the server gave for the file, whatever it sends.
            if (m_fileDone + size > file.size) {
                tooLong = true;
                return false;
            }
            if (out.write(data, size) != size) {
                writeFailed = true;
                return false;
            }
            m_fileDone += size;
            m_totalDone += size;
            if (!m_stop)
                m_view->AddReceived(size);
            ShowProgress();
            return true;
        },
        &transfer);
    out.close();
    if (m_stop)
        return path;
    // A reply without a body (or one that ended before any byte) is checked here as well.
    const bool badStatus
        = transfer.status != 0
          && (transfer.status < 200 || transfer.status > 299
              || (transfer.status == 206 && !(resume && transfer.rangeStart == have)));
    if (!ok || writeFailed || badStatus || tooLong) {
        // A server that refuses the range would refuse it on every try: the next one fetches
        // the whole file. What came beyond the listed size is not kept either.
        if ((resume && transfer.status >= 400 && transfer.status <= 499) || tooLong)
            QFile::remove(path);
        std::lock_guard<std::mutex> guard(m_lock);
        m_lastError = writeFailed ? out.errorString()
                      : !transfer.errorText.isEmpty()
                          ? transfer.errorText
                          : QStringLiteral("HTTP %1").arg(transfer.status);
        return QString();
    }
    return path;
}

void CDownloadThread::RunPackage(const QString &runName, const QList<UpdateFile> &files)
{
    const QString name = UpdateFileName(runName);
    if (name.isEmpty() || runName.contains(u'/'))
        return;
    // Only a file of this list, verified in this run, is opened.
    const auto listed = std::find_if(files.begin(), files.end(), [&](const UpdateFile &f) {
        return UpdateFileName(f.url) == name;
    });
    if (listed == files.end() || !m_verified.contains(name))
        return;
    const QFileInfo info(m_folder + QStringLiteral("Update/") + name);
    if (!info.isFile() || info.size() <= 0)
        return;
    if (m_installFolder != m_folder) {
        // The programs belong to the package manager: the download is left for it.
        m_view->Ask(LoadString(IDS_LEFT_TO_PACKAGE_MANAGER).arg(info.filePath()),
                    LoadString(IDS_CAPTION),
                    MB_OK | MB_ICONINFORMATION | MB_TOPMOST,
                    m_stop);
        return;
    }
    // The user sees what is about to be opened, and from where, before anything is; a file
    // that runs as a program is said to be one.
    QString text = wformat(LoadString(IDS_OPEN_PACKAGE),
                           name,
                           QString::number(info.size()),
                           UrlHost(Secured(listed->url)));
    if (OpensAsProgram(info.filePath()))
        text += QStringLiteral("\n\n") + LoadString(IDS_RUNS_AS_PROGRAM);
    if (m_view->Ask(text,
                    LoadString(IDS_CAPTION),
                    MB_YESNO | MB_ICONWARNING | MB_TOPMOST | MB_DEFBUTTON2,
                    m_stop)
            != IDYES
        || m_stop)
        return;
    if (!m_launcher->Open(info.filePath(), m_folder) && !m_stop)
        m_view->Tell(LoadString(IDS_INSTALL_ERROR), QString(), MB_OK | MB_ICONERROR);
}
