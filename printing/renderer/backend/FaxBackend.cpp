#include "FaxBackend.h"

#include "printing/handoff/FaxPrinter.h"
#include "printing/renderer/Brantis.h"

#include "platform/kernel/ChildProcess.h"
#include "platform/kernel/NamedEvent.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FaxBackend {
namespace {

// Ghostscript gets this long for one job; a job it cannot finish is abandoned, not waited on.
constexpr DWORD kRasteriseMs = 300000;

void Message(const char *level, const QString &text)
{
    // CUPS reads the backend's standard error for the job's state: "ERROR: ...", "INFO: ...".
    std::fprintf(stderr, "%s: %s\n", level, text.toLocal8Bit().constData());
}

// The graphical session of `uid`: the environment of one of its processes that has a display.
QByteArrayList SessionEnvironment(uid_t uid)
{
    static const QByteArrayList wanted
        = {"DISPLAY=", "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS="};
    const QStringList pids
        = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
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
        QByteArrayList found;
        bool display = false;
        for (const QByteArray &entry : file.readAll().split('\0')) {
            for (const QByteArray &prefix : wanted) {
                if (entry.startsWith(prefix)) {
                    found << entry;
                    display = display || !prefix.startsWith("DBUS");
                }
            }
        }
        if (display)
            return found;
    }
    return {};
}

// Takes on the account `user` when running as root for someone else.
bool BecomeUser(const QByteArray &user)
{
    if (geteuid() != 0)
        return true;
    const passwd *pw = getpwnam(user.constData());
    if (!pw) {
        Message("ERROR", QStringLiteral("Unknown user %1").arg(QString::fromLocal8Bit(user)));
        return false;
    }
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    const QByteArray home = pw->pw_dir ? pw->pw_dir : "/";
    const QByteArray name = pw->pw_name;
    const QByteArrayList session = uid == 0 ? QByteArrayList() : SessionEnvironment(uid);
    if (uid != 0) {
        if (setgid(gid) != 0 || initgroups(name.constData(), gid) != 0 || setuid(uid) != 0
            || setuid(0) == 0) {
            Message("ERROR", QStringLiteral("Cannot run as %1").arg(QString::fromLocal8Bit(name)));
            return false;
        }
        qputenv("HOME", home);
        qputenv("USER", name);
        qputenv("LOGNAME", name);
        qunsetenv("XDG_DATA_HOME");
        qputenv("XDG_RUNTIME_DIR", "/run/user/" + QByteArray::number(uid));
        for (const QByteArray &entry : session) {
            const int eq = entry.indexOf('=');
            qputenv(entry.left(eq).constData(), entry.mid(eq + 1));
        }
    }
    return true;
}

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

    // The job is read while still privileged (CUPS's spool file is not the user's), into a
    // folder that then goes to the user.
    QByteArray job;
    {
        QFile in;
        const bool open = argc == 7 ? (in.setFileName(QFile::decodeName(argv[6])),
                                       in.open(QIODevice::ReadOnly))
                                    : in.open(stdin, QIODevice::ReadOnly);
        if (!open) {
            Message("ERROR", QStringLiteral("Cannot read the job"));
            return Failed;
        }
        job = in.readAll();
    }
    if (!BecomeUser(user))
        return Failed;
    // The print-through program waits for this after each document it printed: it is set for
    // every job taken, written or failed, so that a failed job does not hold it up.
    struct DoneSignal
    {
        ~DoneSignal()
        {
            NamedEvent done;
            if (done.Create(QString::fromLatin1(PrintDoneEventName)))
                done.Set();
        }
    } doneSignal;

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/orvane-job-XXXXXX"));
    if (!work.isValid()) {
        Message("ERROR", QStringLiteral("No temporary folder"));
        return Failed;
    }
    const QString input = work.path() + QStringLiteral("/job");
    {
        QFile out(input);
        if (!out.open(QIODevice::WriteOnly) || out.write(job) != job.size()) {
            Message("ERROR", QStringLiteral("Cannot keep the job"));
            return Failed;
        }
    }
    job.clear();

    Message("INFO", QStringLiteral("Rendering fax pages"));
    ChildProcess gs;
    if (!gs.Start(QStringLiteral("gs"), GhostscriptArguments(input, work.path()), SW_HIDE)) {
        Message("ERROR", QStringLiteral("Ghostscript cannot be started"));
        return Failed;
    }
    if (gs.Wait(kRasteriseMs) != WAIT_OBJECT_0) {
        gs.Kill();
        Message("ERROR", QStringLiteral("Ghostscript did not finish"));
        return Failed;
    }
    const QStringList pages = WrittenPages(work.path());
    if (pages.isEmpty()) {
        Message("ERROR", QStringLiteral("The job has no page that can be printed"));
        return Failed;
    }

    const BRANTIS_HANDLE document = CreateDocument(jobId);
    int added = 0;
    for (const QString &page : pages)
        added += AddPage(document, page.toUtf8().constData());
    const bool written = CloseDocument(document, nullptr) != 0;

    if (!written || added != pages.size()) {
        Message("ERROR", QStringLiteral("The fax could not be written"));
        return Failed;
    }
    Message("INFO", QStringLiteral("%1 fax pages written").arg(added));
    return Ok;
}

} // namespace FaxBackend
