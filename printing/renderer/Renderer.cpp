/*
 * Runs print jobs behind numeric handles. CreateDocument works out the user's default output,
 * publishes it in the string block and stores the job; the two AddPage calls load pictures into
 * its document; CloseDocument takes the job out of the table, settles the output path, saves, and
 * starts the client when the default output was used. Named events tell waiting programs of each
 * stage. The lock guards the job table and the handle counter, not the work on a document.
 */
#include "Renderer.h"

#include "DebugLoger.h"
#include "GlobalMemString.h"
#include "printing/handoff/ProductConfig.h"

#include "platform/base/DebugTrace.h"
#include "platform/kernel/NamedEvent.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/SharedBlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

// What one handle stands for. The job owns its block, so the default path stays published from
// CreateDocument until CloseDocument has saved.
struct CRenderer::Job
{
    CPrintDoc doc;
    QString user;
    QString defaultOutput;
    std::unique_ptr<SharedBlock> block;
};

// Takes an absolute program path only and passes it one argument. True says that the program was
// started, not how it fared: nothing here waits for it.
bool CRenderer::StartDetached(const QString &program, const QString &argument)
{
    const QByteArray file = QFile::encodeName(program);
    const QByteArray arg = QFile::encodeName(argument);
    if (!file.startsWith('/'))
        return false;
    char *argv[]
        = {const_cast<char *>(file.constData()), const_cast<char *>(arg.constData()), nullptr};
    // A session of its own, nothing on its standard descriptors and no other descriptor of
    // ours: a printing job's status pipe, back-channel and side-channel stay the job's, so the
    // job ends when the backend does, however long the viewer stays open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // Blocked and ignored signals are inherited across exec. An empty mask and default handling
    // keep the backend's signal setup out of the new program; both take effect only through the
    // flags set below.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, file.constData(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

// The services bound to the real system: account database, environment, product configuration and
// process start. An empty DataFolder result is an answer too, on which CreateDocument builds a
// path under /home.
CRenderer::Services CRenderer::DefaultServices()
{
    Services s;
    s.UserName = [] {
        const passwd *pw = getpwuid(geteuid());
        return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
    };
    s.DataFolder = [](const QString &user) {
        const passwd *pw = getpwnam(user.toLocal8Bit().constData());
        if (!pw)
            return QString();
        // XDG_DATA_HOME is the user's own choice only when we run as that user; the backend
        // running for someone else takes the user's home.
        const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
        // The user id decides, not the name: the variable counts only if it is absolute and the
        // account looked up is the one this process runs as.
        if (pw->pw_uid == geteuid() && QDir::isAbsolutePath(xdg))
            return QDir::cleanPath(xdg);
        if (!pw->pw_dir || !*pw->pw_dir)
            return QString();
        return QDir::cleanPath(QString::fromLocal8Bit(pw->pw_dir) + QStringLiteral("/.local/share"));
    };
    s.AppPath = [](QString *folder) { return CProductConfig::ReadAppPath(folder); };
    s.StartConverter = [](const QString &program, const QString &path) {
        return StartDetached(program, path);
    };
    return s;
}

CRenderer::CRenderer(Services services, CDebugLoger *log)
    : m_services(std::move(services))
    , m_log(log)
{}

CRenderer::~CRenderer() = default;

// CREATE for user ann gives ORVPRINT_CREATE_SDKCVRT_ann. A waiting program has to form the same
// name.
QString CRenderer::EventName(const char *kind, const QString &user)
{
    return QStringLiteral("ORVPRINT_%1_SDKCVRT_%2").arg(QLatin1String(kind), user);
}

// Depends on the user alone, so CloseDocument reaches the block CreateDocument made without
// storing its name.
QString CRenderer::BlockName(const QString &user)
{
    return QStringLiteral("ORVPRINT_STRING_SDKCVRT_") + user;
}

void CRenderer::Log(const QString &line)
{
    DebugTrace(line.toUtf8().constData());
    if (m_log)
        m_log->Write(line);
}

// With onlyIfHeld the event must exist already; otherwise it is made when absent. A failure is
// logged and the job goes on.
void CRenderer::SetEvent(const char *kind, const QString &user, bool onlyIfHeld)
{
    NamedEvent event;
    const QString name = EventName(kind, user);
    const bool open = onlyIfHeld ? event.OpenExisting(name) : event.Create(name);
    if (!open) {
        // Taken first, since the string work and logging below may change errno.
        const int error = errno;
        // Named by the step of the job that sets the event.
        const QByteArray step(kind);
        const char *stage = step == "CREATE"    ? "CreateDocument"
                            : step == "ADDPAGE" ? "AddPage"
                                                : "CloseDocument";
        Log(QStringLiteral("%1 OpenEvent %2 failed, err:%3\r\n")
                .arg(QLatin1String(stage), name)
                .arg(error));
        return;
    }
    event.Set();
}

// Read anew for each page, so a changed setting applies from the next page on. Without an
// application folder the built-in defaults hold, which means the threshold method.
ImageConvertOptions CRenderer::Options()
{
    QString folder;
    if (!m_services.AppPath || !m_services.AppPath(&folder))
        return ImageConvertOptions();
    // The printing account's settings: the data folder the client's programs find for that
    // folder (the folder itself only when the account owns it, as in a build of its own).
    const QString home = qEnvironmentVariable("HOME");
    return ImageConvertOptions::Read(DataFolderFor(folder,
                                                   qEnvironmentVariable("ORVANE_HOME"),
                                                   qEnvironmentVariable("XDG_DATA_HOME"),
                                                   home.isEmpty() ? QDir::homePath() : home)
                                     + QStringLiteral("UserSetting.ini"));
}

// The lock covers the lookup only. The pointer belongs to the table and is good until
// CloseDocument takes the job, so a caller must finish adding pages before it closes the document.
CRenderer::Job *CRenderer::Find(intptr_t handle)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto it = m_jobs.find(handle);
    return it == m_jobs.end() ? nullptr : it->second.get();
}

intptr_t CRenderer::CreateDocument(int jobId)
{
    auto job = std::make_unique<Job>();
    job->user = m_services.UserName ? m_services.UserName().left(259) : QString();
    const QString folder = m_services.DataFolder ? m_services.DataFolder(job->user) : QString();
    if (!folder.isEmpty()) {
        job->defaultOutput = folder + u'/' + QString::fromUtf16(DefaultOutputName);
        Log(QStringLiteral("SHGetSpecialFolderPath success, path:\"%1\"\r\n").arg(folder));
    } else {
        job->defaultOutput = QStringLiteral("/home/%1/.local/share/").arg(job->user)
                             + QString::fromUtf16(DefaultOutputName);
        Log(QStringLiteral("SHGetSpecialFolderPath failed, default to \"%1\", err:%2\r\n")
                .arg(job->defaultOutput)
                .arg(ENOENT));
    }
    // A block that cannot be made does not stop the job: if CloseDocument then reads no path, it
    // uses the default output.
    job->block = GlobalMemString::Create(BlockName(job->user), job->defaultOutput);
    // Copied because the job moves into the table below, leaving the local pointer null for the
    // log line and the event.
    const QString user = job->user;
    intptr_t handle;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Counted up under the lock, so documents created at the same time get different handles.
        handle = ++m_next;
        m_jobs[handle] = std::move(job);
    }
    Log(QStringLiteral("CreateDocument ID:%1 HANDLE:0x%2 USER:%3\r\n")
            .arg(jobId)
            .arg(QString::number(qulonglong(handle), 16).toUpper(), user));
    SetEvent("CREATE", user, true);
    return handle;
}

int CRenderer::AddPage(intptr_t handle, const QString &path)
{
    Log(QStringLiteral("AddPage HANDLE:0x%1 FILE:%2\r\n")
            .arg(QString::number(qulonglong(handle), 16).toUpper(), path));
    Job *job = Find(handle);
    if (!job || path.isEmpty())
        return 0;
    auto page = std::make_unique<CPrintPage>();
    if (!page->Load(path, Options()))
        return 0;
    job->doc.AddPage(std::move(page));
    SetEvent("ADDPAGE", job->user, false);
    return 1;
}

int CRenderer::AddPageFromBuf(intptr_t handle, const unsigned char *buffer, unsigned length)
{
    Log(QStringLiteral("AddPageFromBuf HANDLE:0x%1 BUF:0x%2 LEN:%3 \r\n")
            .arg(QString::number(qulonglong(handle), 16).toUpper(),
                 QString::number(quintptr(buffer), 16).toUpper())
            .arg(length));
    Job *job = Find(handle);
    if (!job)
        return 0;
    auto page = std::make_unique<CPrintPage>();
    const bool ok = page->LoadFromBuf(buffer, length, Options());
    if (ok)
        job->doc.AddPage(std::move(page));
    // Set for a refused picture as well, whereas AddPage sets it only once the page is in. Only
    // the return value tells whether a page was added.
    SetEvent("ADDPAGE", job->user, false);
    return ok ? 1 : 0;
}

int CRenderer::CloseDocument(intptr_t handle, const QString &outputPath)
{
    std::unique_ptr<Job> job;
    {
        // Taking the job out under the lock makes this call its sole owner: a second close of the
        // handle finds nothing and returns 0. The slow encoding then runs unlocked, and other
        // documents go on meanwhile.
        std::lock_guard<std::mutex> lock(m_lock);
        const auto it = m_jobs.find(handle);
        if (it != m_jobs.end()) {
            job = std::move(it->second);
            m_jobs.erase(it);
        }
    }
    if (!job)
        return 0;
    // END comes before the file is written, CLOSE after the attempt, whether or not it succeeded.
    SetEvent("END", job->user, false);

    QString path = outputPath;
    if (path.isEmpty()) {
        // Gives whatever path the block holds by now. A failed read leaves the path empty, which
        // the test below turns into the default output. That test also wants a slash after the
        // first character: "/tmp/a.tif" is kept, "/a.tif" is not.
        const bool read = GlobalMemString::Load(BlockName(job->user), &path);
        Log(QStringLiteral("LoadGlobalMemString %1 %2\r\n")
                .arg(BlockName(job->user),
                     read ? QStringLiteral("success") : QStringLiteral("failed")));
    }
    // A path relative to some folder of the caller's cannot be followed here: the default
    // output keeps the job.
    if (path.indexOf(u'/', 1) < 0 || !QDir::isAbsolutePath(path))
        path = job->defaultOutput;

    const bool saved = job->doc.SaveToFile(path);
    if (saved)
        Log(QStringLiteral("CloseDocument() save to \"%1\" success\r\n").arg(path));
    else
        Log(QStringLiteral("CloseDocument() save to \"%1\" failed err:%2\r\n").arg(path).arg(errno));
    SetEvent("CLOSE", job->user, false);
    job->block.reset();
    // Compared before the job and its default path are freed. A caller that names the default
    // output itself gets the viewer too.
    const bool isDefault = path == job->defaultOutput;
    job.reset();

    if (saved && isDefault) {
        Log(QStringLiteral("Try to open output file with Orvane client software.\r\n"));
        QString folder;
        if (!m_services.AppPath || !m_services.AppPath(&folder)) {
            Log(QStringLiteral("Orvane client software not found.\r\n"));
        } else if (!m_services.StartConverter(folder + QString::fromUtf16(ConverterName), path)) {
            Log(QStringLiteral("Run Orvane client software failed.\r\n"));
        }
    }
    // The result speaks for the file alone; a client that is absent or does not start is only
    // logged.
    return saved ? 1 : 0;
}
