#include "FaxBackend.h"

#include "printing/handoff/FaxPrinter.h"
#include "printing/handoff/ProductConfig.h"
#include "printing/renderer/Brantis.h"

#include "platform/kernel/ChildProcess.h"
#include "platform/kernel/NamedEvent.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/settings/Registry.h"
#include "platform/text/CodePage.h"
#include "platform/ui/StringTable.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FaxBackend {
namespace {

// Ghostscript gets this long for one job; a job it cannot finish is abandoned, not waited on.
constexpr DWORD kRasteriseMs = 300000;
// How often the pages Ghostscript has finished are looked for while it runs.
constexpr DWORD kPagePollMs = 4;

// The job's messages, in the language of the one who printed it (CUPS gives the backend the
// job's language in LANG).
QString tr(const char *text)
{
    return QCoreApplication::translate("FaxBackend", text);
}

// At most this many lines of what Ghostscript said reach the job's log.
constexpr int kGhostscriptLogLines = 200;

void Message(const char *level, const QString &text)
{
    // CUPS reads the backend's standard error for the job's state: "ERROR: ...", "INFO: ...".
    std::fprintf(stderr, "%s: %s\n", level, text.toLocal8Bit().constData());
}

// The environment of the user's programs that the backend takes over: the graphical session,
// and what decides where the user's runtime folder lies (the print-through program waits there
// for the outcome and the event).
struct SessionValues
{
    QByteArrayList entries; // "NAME=value"
    bool found = false;     // false: no process of the user's told anything
};

// When a process started, in clock ticks since boot; 0 when unknown.
qulonglong StartTicks(const QString &folder)
{
    QFile file(folder + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    // The fields after the command name, which may hold blanks and parentheses.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // starttime is field 22 of the whole line, the 20th after the name.
    return fields.size() > 19 ? fields[19].toULongLong() : 0;
}

// The values of `uid`'s processes: those of its newest print-through program, which is the one
// waiting for this job, else those of a process that has a display.
SessionValues SessionEnvironment(uid_t uid)
{
    static const QByteArrayList wanted = {"DISPLAY=",
                                          "WAYLAND_DISPLAY=",
                                          "DBUS_SESSION_BUS_ADDRESS=",
                                          "XDG_RUNTIME_DIR=",
                                          "XDG_STATE_HOME=",
                                          "TMPDIR="};
    const QStringList pids
        = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    SessionValues display;
    SessionValues waiting;
    qulonglong waitingSince = 0;
    for (const QString &pid : pids) {
        bool number = false;
        pid.toInt(&number);
        if (!number)
            continue;
        const QString folder = QStringLiteral("/proc/") + pid;
        struct stat st
        {};
        if (stat(QFile::encodeName(folder).constData(), &st) != 0 || st.st_uid != uid)
            continue;
        QFile file(folder + QStringLiteral("/environ"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        SessionValues values;
        values.found = true;
        bool hasDisplay = false;
        for (const QByteArray &entry : file.readAll().split('\0')) {
            for (const QByteArray &prefix : wanted) {
                if (entry.startsWith(prefix)) {
                    values.entries << entry;
                    hasDisplay = hasDisplay || prefix.endsWith("DISPLAY=");
                }
            }
        }
        const bool printThrough
            = QFileInfo(QFile::symLinkTarget(folder + QStringLiteral("/exe"))).fileName()
              == QLatin1String(PrintThroughProgramName);
        if (printThrough) {
            const qulonglong since = StartTicks(folder);
            if (!waiting.found || since >= waitingSince) {
                waiting = values;
                waitingSince = since;
            }
        } else if (hasDisplay && !display.found) {
            display = values;
        }
    }
    return waiting.found ? waiting : display;
}

// Takes on the account `user` when running as root for someone else: groups, uid, home, runtime
// folder and graphical session. Root's own jobs keep root but leave CUPS's folders for root's
// usual ones, so that the print-through program run by root finds the outcome and the event.
enum class Become { Done, Failed, Root };
Become BecomeUser(const QByteArray &user)
{
    if (geteuid() != 0)
        return Become::Done;
    const passwd *pw = getpwnam(user.constData());
    if (!pw) {
        Message("ERROR", tr("Unknown user %1").arg(QString::fromLocal8Bit(user)));
        return Become::Failed;
    }
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    const QByteArray home = pw->pw_dir ? pw->pw_dir : "/";
    const QByteArray name = pw->pw_name;
    // CUPS's temporary folder is root's and lp's: nothing of the user's goes there.
    qunsetenv("TMPDIR");
    qputenv("HOME", home);
    qputenv("USER", name);
    qputenv("LOGNAME", name);
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_STATE_HOME");
    qunsetenv("XDG_CACHE_HOME");
    if (uid == 0) {
        // A root print-through program usually runs without a runtime folder of its own
        // (sudo, su): it meets in the temporary folder.
        qunsetenv("XDG_RUNTIME_DIR");
        return Become::Root;
    }
    const SessionValues session = SessionEnvironment(uid);
    if (setgid(gid) != 0 || initgroups(name.constData(), gid) != 0 || setuid(uid) != 0
        || setuid(0) == 0) {
        Message("ERROR", tr("Cannot run as %1").arg(QString::fromLocal8Bit(name)));
        return Become::Failed;
    }
    // The runtime folder as the user's programs find it, down to its absence (a print-through
    // program started from su or a remote shell meets in its fallback folder): the outcome and
    // the event go where the program waits for them.
    if (session.found)
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", "/run/user/" + QByteArray::number(uid));
    for (const QByteArray &entry : session.entries) {
        const int eq = entry.indexOf('=');
        qputenv(entry.left(eq).constData(), entry.mid(eq + 1));
    }
    return Become::Done;
}

// A folder of the (now current) user's to work in: the runtime folder when it is the user's
// own, else the user's cache folder ("~/.cache/orvane": BecomeUser leaves no XDG_CACHE_HOME,
// and an account without a home has none). Empty when there is none.
QString UserWorkFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime))
        return runtime;
    const QString cache = QDir::cleanPath(CacheFolder());
    return !cache.isEmpty() && MakeOwnerOnlyFolder(cache) && IsPrivateFolder(cache) ? cache
                                                                                    : QString();
}

// The outcome for the print-through program, then its event.
void Report(PrintResult result)
{
    // Where the user's programs look for it: the backend's own TMPDIR is the user's.
    const QByteArray path = KernelObjectPath(QString::fromLatin1(PrintResultFileName), "");
    // The event is set all the same: a program that finds no outcome counts the job failed
    // at once rather than waiting out its bound.
    if (path.isEmpty()
        || !WriteOwnerOnlyFile(QFile::decodeName(path), QByteArray::number(int(result)) + '\n'))
        Message("WARNING", tr("The outcome could not be left for the user"));
    NamedEvent done;
    if (done.Create(QString::fromLatin1(PrintDoneEventName)))
        done.Set();
}

// The folder of the renderer (ends in '/'): in the program folder it lies beside the backend;
// installed, the backend is CUPS's (<ServerBin>/backend/orvane) and the renderer in
// <ServerBin>/../orvane/. Empty when there is none.
QString RendererFolder()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return QString();
    const QString folder = QFileInfo(QFile::decodeName(QByteArray(self, int(n)))).absolutePath();
    for (const QString &candidate :
         {folder, QDir::cleanPath(folder + QStringLiteral("/../../orvane"))}) {
        if (QFileInfo::exists(candidate + QStringLiteral("/libBrantis.so")))
            return candidate + u'/';
    }
    return QString();
}

// The texts of the print path, from the programs' folder that the installation names beside
// the renderer (APP_PATH), else from the renderer's own folder (a program folder of a build).
void LoadTexts(const QString &renderer)
{
    QString folder;
    if (!renderer.isEmpty()) {
        SetMachineRegistryFolder(renderer);
        if (!CProductConfig::ReadAppPath(&folder))
            folder = renderer;
        SetMachineRegistryFolder(QString());
    }
    if (!folder.isEmpty())
        LoadAppStrings(folder, QStringLiteral("Pemrith"), SystemLanguage());
}

// What Ghostscript wrote to its output, for the job's log only: its warnings (one a form field,
// for instance) are no state of the printer's. True when it said that the document needs a
// password.
bool PassGhostscriptLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool password = false;
    int lines = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(4096).trimmed();
        if (line.isEmpty())
            continue;
        password = password || line.contains("requires a password");
        if (lines++ < kGhostscriptLogLines)
            std::fprintf(stderr, "DEBUG: gs: %s\n", line.constData());
    }
    if (lines > kGhostscriptLogLines)
        std::fprintf(stderr, "DEBUG: gs: %d more lines\n", lines - kGhostscriptLogLines);
    return password;
}

// The renderer's C interface, loaded from the backend's own folder once the backend runs as the
// printing user: nothing of the renderer runs with root's rights.
struct RendererLibrary
{
    void *handle = nullptr;
    BRANTIS_HANDLE (*create)(int) = nullptr;
    int (*add)(BRANTIS_HANDLE, const char *) = nullptr;
    int (*close)(BRANTIS_HANDLE, const char *) = nullptr;

    bool Load(const QString &folder)
    {
        if (folder.isEmpty())
            return false;
        // The renderer finds the product values kept beside it by itself: nothing is set here
        // that the viewer it starts would inherit.
        handle = dlopen(QFile::encodeName(folder + QStringLiteral("libBrantis.so")).constData(),
                        RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        create = reinterpret_cast<decltype(create)>(dlsym(handle, "CreateDocument"));
        add = reinterpret_cast<decltype(add)>(dlsym(handle, "AddPage"));
        close = reinterpret_cast<decltype(close)>(dlsym(handle, "CloseDocument"));
        return create && add && close;
    }
};

} // namespace

QString DeviceLine()
{
    return QStringLiteral("direct orvane \"%1\" \"%1\"").arg(QLatin1String(FaxPrinterName));
}

QStringList GhostscriptArguments(const QString &input, const QString &folder)
{
    return {QStringLiteral("-q"),
            QStringLiteral("-dSAFER"),
            QStringLiteral("-dBATCH"),
            QStringLiteral("-dNOPAUSE"),
            QStringLiteral("-sDEVICE=pgmraw"),
            QStringLiteral("-r204x196"),
            QStringLiteral("-sOutputFile=") + folder + QStringLiteral("/page-%04d.pgm"),
            QStringLiteral("--"),
            input};
}

QStringList WrittenPages(const QString &folder)
{
    QStringList pages;
    for (const QString &name :
         QDir(folder).entryList({QStringLiteral("page-*.pgm")}, QDir::Files, QDir::Name)) {
        if (QFileInfo(folder + u'/' + name).size() > 0)
            pages << folder + u'/' + name;
    }
    return pages;
}

DWORD TakePagesAsWritten(ChildProcess &gs,
                         const QString &folder,
                         DWORD milliseconds,
                         const std::function<void(const QString &page)> &take)
{
    const auto page = [&folder](int number) {
        return folder + QStringLiteral("/page-%1.pgm").arg(number, 4, 10, QLatin1Char('0'));
    };
    const auto hand = [&take](const QString &path) {
        if (QFileInfo(path).size() > 0)
            take(path);
        QFile::remove(path);
    };
    QElapsedTimer clock;
    clock.start();
    int next = 1;
    for (;;) {
        // Short waits: a page is taken within a few milliseconds of being finished.
        const DWORD waited = gs.Wait(kPagePollMs);
        if (waited == WAIT_FAILED)
            return WAIT_FAILED;
        if (waited == WAIT_OBJECT_0) {
            for (const QString &name :
                 QDir(folder).entryList({QStringLiteral("page-*.pgm")}, QDir::Files, QDir::Name))
                hand(folder + u'/' + name);
            return WAIT_OBJECT_0;
        }
        while (QFileInfo::exists(page(next + 1)))
            hand(page(next++));
        if (milliseconds != INFINITE && clock.elapsed() >= qint64(milliseconds))
            return WAIT_TIMEOUT;
    }
}

int Run(int argc, char **argv)
{
    if (argc == 1) {
        std::printf("%s\n", DeviceLine().toUtf8().constData());
        return Ok;
    }
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
        return Failed;
    }
    const int jobId = std::atoi(argv[1]);
    const QByteArray user = argv[2];
    const QString rendererFolder = RendererFolder();
    LoadTexts(rendererFolder);

    // The job is read while still privileged (CUPS's spool file is not the user's), into a
    // folder that then goes to the user.
    QByteArray job;
    {
        QFile in;
        const bool open = argc == 7 ? (in.setFileName(QFile::decodeName(argv[6])),
                                       in.open(QIODevice::ReadOnly))
                                    : in.open(stdin, QIODevice::ReadOnly);
        if (!open) {
            Message("ERROR", tr("Cannot read the job"));
            return Failed;
        }
        job = in.readAll();
    }
    const Become became = BecomeUser(user);
    if (became == Become::Failed)
        return Failed;
    // From here every way out tells the print-through program what became of the job. A fault
    // of the document cancels this job alone; the queue goes on with the next.
    const auto fail = [](PrintResult result, const QString &text) {
        Message("ERROR", text);
        Report(result);
        return result == PrintResult::NoPage || result == PrintResult::BadPage
                       || result == PrintResult::RootRefused || result == PrintResult::Password
                   ? Cancel
                   : Failed;
    };
    if (became == Become::Root)
        return fail(PrintResult::RootRefused,
                    tr("Jobs of root are not made into faxes: print from an ordinary account"));

    const QString base = UserWorkFolder();
    if (base.isEmpty())
        return fail(PrintResult::NoFolder, tr("No folder of the user's to work in"));
    QTemporaryDir work(base + QStringLiteral("/orvane-job-XXXXXX"));
    if (!work.isValid())
        return fail(PrintResult::NoFolder, tr("No temporary folder"));
    const QString input = work.path() + QStringLiteral("/job");
    {
        QFile out(input);
        if (!out.open(QIODevice::WriteOnly) || out.write(job) != job.size())
            return fail(PrintResult::NoFolder, tr("Cannot keep the job"));
    }
    job.clear();

    RendererLibrary renderer;
    if (!renderer.Load(rendererFolder))
        return fail(PrintResult::Failed, tr("The renderer cannot be loaded"));

    Message("INFO", tr("Rendering fax pages"));
    ChildProcess gs;
    // Ghostscript's own temporary files go into the job's folder too; the backend's TMPDIR
    // stays the user's, where the outcome is left.
    gs.SetEnvironmentValue("TMPDIR", QFile::encodeName(work.path()));
    // What Ghostscript says goes to the job's log, not to CUPS as the printer's state.
    const QString gsLog = work.path() + QStringLiteral("/gs.log");
    gs.SetOutputFile(gsLog);
    const bool started
        = gs.Start(QStringLiteral("gs"), GhostscriptArguments(input, work.path()), SW_HIDE);
    if (!started)
        return fail(PrintResult::Failed, tr("Ghostscript cannot be started"));
    // Each page is made a fax page while Ghostscript draws the next. The document is begun
    // with the first page, so that a job without one begins none.
    BRANTIS_HANDLE document{};
    int pages = 0;
    int added = 0;
    const DWORD rasterised
        = TakePagesAsWritten(gs, work.path(), kRasteriseMs, [&](const QString &page) {
              if (pages++ == 0)
                  document = renderer.create(jobId);
              added += renderer.add(document, page.toUtf8().constData());
          });
    if (rasterised != WAIT_OBJECT_0)
        gs.Kill();
    const bool password = PassGhostscriptLog(gsLog);
    if (rasterised != WAIT_OBJECT_0)
        return fail(PrintResult::Failed, tr("Ghostscript did not finish"));
    if (pages == 0 && password)
        return fail(PrintResult::Password,
                    tr("The document is protected by a password: open it in its program and "
                       "print it from there"));
    if (pages == 0)
        return fail(PrintResult::NoPage, tr("The job has no page that can be printed"));
    if (added != pages) {
        // Not closed: closing writes the pages taken, and a fax with pages missing is no fax.
        return fail(PrintResult::BadPage,
                    tr("%1 of %2 pages cannot become fax pages").arg(pages - added).arg(pages));
    }
    if (renderer.close(document, nullptr) == 0)
        return fail(PrintResult::NotWritten, tr("The fax could not be written"));
    Message("INFO", tr("%1 fax pages written").arg(added));
    Report(PrintResult::Done);
    return Ok;
}

} // namespace FaxBackend
