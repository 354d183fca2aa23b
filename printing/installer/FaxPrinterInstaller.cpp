#include "FaxPrinterInstaller.h"

#include "CommandRunner.h"

#include "printing/handoff/FaxPrinter.h"
#include "printing/handoff/ProductConfig.h"
#include "printing/renderer/DebugLoger.h"

#include "platform/settings/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// The policy of the fax queue: CUPS's usual rules, but a job is created only by an account the
// scheduler authenticated (peer credentials on the local socket need no password), so that
// the job's user is the account that sent it and not a name the client claimed.
const char kPolicy[] = R"(<Policy orvane-fax>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit Create-Job Print-Job Print-URI Validate-Job>
    AuthType Default
    Require valid-user
    Order deny,allow
  </Limit>
  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs Set-Job-Attributes Create-Job-Subscription Renew-Subscription Cancel-Subscription Get-Notifications Reprocess-Job Cancel-Current-Job Suspend-Current-Job Resume-Job Cancel-My-Jobs Close-Job CUPS-Move-Job CUPS-Get-Document>
    AuthType Default
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class CUPS-Delete-Class CUPS-Set-Default CUPS-Get-Devices>
    AuthType Default
    Require user @SYSTEM
    Order deny,allow
  </Limit>
  <Limit Pause-Printer Resume-Printer Enable-Printer Disable-Printer Pause-Printer-After-Current-Job Hold-New-Jobs Release-Held-New-Jobs Deactivate-Printer Activate-Printer Restart-Printer Shutdown-Printer Startup-Printer Promote-Job Schedule-Job-After Cancel-Jobs CUPS-Accept-Jobs CUPS-Reject-Jobs>
    AuthType Default
    Require user @SYSTEM
    Order deny,allow
  </Limit>
  <Limit Cancel-Job CUPS-Authenticate-Job>
    AuthType Default
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)";

// A path for an Exec line of a desktop entry: quoted when it holds anything but plain
// characters, with '"', '`', '$' and '\' escaped, and '%' doubled.
QString DesktopQuoted(const QString &path)
{
    QString escaped;
    bool plain = true;
    for (const QChar c : path) {
        if (c == u'%') {
            escaped += QStringLiteral("%%");
            continue;
        }
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            escaped += QStringLiteral("\\\\");
            plain = false;
        }
        if (c.isSpace() || QStringLiteral("\"'\\><~|&;*?#()`$").contains(c))
            plain = false;
        escaped += c;
    }
    return plain ? escaped : u'"' + escaped + u'"';
}

// Root, or the account that installs (root too, as only root installs).
bool Trusted(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

// True when `path` is no link, belongs to root and no one else may change it. A folder above
// the program folder may be open to everyone when its sticky bit keeps others from moving
// what root put there (/tmp).
bool RootOnly(const QString &path, bool ancestor = false)
{
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode)
        || !Trusted(st.st_uid))
        return false;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    return ancestor && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
}

// False when `path` exists and is no plain file (a link above all): it is neither written nor
// has its mode changed, as both would reach the file the link points at.
bool NoLink(const QString &path)
{
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

QString Canonical(const QString &folder)
{
    const QString path = QFileInfo(folder).canonicalFilePath();
    return path.isEmpty() ? QDir::cleanPath(folder) : path;
}

} // namespace

CFaxPrinterInstaller::Folders CFaxPrinterInstaller::DefaultFolders(const QString &program)
{
    Folders folders;
    folders.Program = program;
    folders.Backend = DefaultBackendFolder();
    // Beside CUPS's program folder: /usr/lib/cups -> /usr/lib/orvane.
    folders.Library = QDir::cleanPath(folders.Backend + QStringLiteral("../../orvane"))
                      + QStringLiteral("/");
    QString data;
    for (const QString &folder :
         qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder)) {
            data = QDir::cleanPath(folder);
            break;
        }
    }
    if (data.isEmpty())
        data = QStringLiteral("/usr/local/share");
    folders.Applications = data + QStringLiteral("/applications/");
    folders.Systemd = QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
    return folders;
}

QByteArray CFaxPrinterInstaller::WithFaxPolicy(const QByteArray &config)
{
    if (config.contains("<Policy orvane-fax>"))
        return config;
    QByteArray out = config;
    if (!out.isEmpty() && !out.endsWith('\n'))
        out += '\n';
    return out + kPolicy;
}

QByteArray CFaxPrinterInstaller::WithoutFaxPolicy(const QByteArray &config)
{
    const qsizetype start = config.indexOf("<Policy orvane-fax>");
    if (start < 0)
        return config;
    const qsizetype end = config.indexOf("</Policy>", start);
    if (end < 0)
        return config;
    qsizetype after = end + qsizetype(sizeof "</Policy>") - 1;
    if (after < config.size() && config[after] == '\n')
        ++after;
    return config.left(start) + config.mid(after);
}

QByteArray CFaxPrinterInstaller::DesktopEntryFor(const QByteArray &entry, const QString &program)
{
    QList<QByteArray> lines = entry.split('\n');
    for (QByteArray &line : lines) {
        if (line.startsWith("Exec="))
            line = "Exec=" + DesktopQuoted(program).toUtf8() + " %F";
    }
    return lines.join('\n');
}

CFaxPrinterInstaller::CFaxPrinterInstaller(ICommandRunner &runner, CDebugLoger &log, Folders folders)
    : m_runner(runner)
    , m_log(log)
    , m_folders(std::move(folders))
{}

void CFaxPrinterInstaller::SetProgress(int position)
{
    if (Progress)
        Progress(position);
}

void CFaxPrinterInstaller::Fail(const QString &text)
{
    if (Error)
        Error(text);
}

int CFaxPrinterInstaller::Run(const QString &program, const QStringList &arguments, QString *message)
{
    QString text;
    const int code = m_runner.Run(program, arguments, CommandMs, &text);
    if (message)
        *message = text;
    return code;
}

CFaxPrinterInstaller::Job CFaxPrinterInstaller::JobFromCommandLine(const QString &commandLine)
{
    for (int at = 0; at < 2; ++at) {
        if (commandLine.mid(at, 9).compare(QLatin1String("uninstall"), Qt::CaseInsensitive) == 0)
            return UninstallJob;
        if (commandLine.mid(at, 7).compare(QLatin1String("install"), Qt::CaseInsensitive) == 0)
            return InstallJob;
    }
    return None;
}

QString CFaxPrinterInstaller::DefaultBackendFolder()
{
    // CUPS_SERVERBIN moves CUPS's program folder for the scheduler and its tools alike.
    const QString serverBin = qEnvironmentVariable("CUPS_SERVERBIN");
    return (QDir::isAbsolutePath(serverBin) ? QDir::cleanPath(serverBin)
                                            : QStringLiteral("/usr/lib/cups"))
           + QStringLiteral("/backend/");
}

bool CFaxPrinterInstaller::SchedulerRunning()
{
    return m_runner.SchedulerRunning();
}

bool CFaxPrinterInstaller::QueueExists()
{
    return Run(QStringLiteral("lpstat"), {QStringLiteral("-p"), QLatin1String(FaxPrinterQueue)})
           == 0;
}

bool CFaxPrinterInstaller::ControlService(bool start)
{
    const char *verb = start ? "Start" : "Stop";
    if (SchedulerRunning() == start) {
        m_log.WriteLog(start ? "Start service, Already started.\r\n"
                             : "Stop service, Already stopped.\r\n");
        return true;
    }
    QString message;
    const int code = Run(QStringLiteral("systemctl"),
                         {QLatin1String(start ? "start" : "stop"), QLatin1String(ServiceName)},
                         &message);
    if (code == 0) {
        for (int poll = 1; poll <= ServicePolls; ++poll) {
            if (SchedulerRunning() == start) {
                m_log.WriteLog("%s service done. Time = %d\r\n", verb, poll);
                return true;
            }
            m_runner.Sleep(1000);
        }
        m_log.WriteLog("%s service timeout. State = 0x%x\r\n", verb, start ? 0u : 1u);
    } else {
        m_log.WriteLog("%sService failed, err:%d\r\n", verb, code);
    }

    m_log.WriteLog("%s service failed, call version 2.\r\n", verb);
    const int fallback = Run(QStringLiteral("service"),
                             {QLatin1String(ServiceName), QLatin1String(start ? "start" : "stop")},
                             &message);
    if (fallback < 0) {
        Fail(tr("%1 service failed, err: %2").arg(QLatin1String(verb), message));
        return false;
    }
    m_runner.Sleep(start ? 5000 : 3000);
    m_log.WriteLog("%s service version 2 done.\r\n", verb);
    return SchedulerRunning() == start;
}

QString CFaxPrinterInstaller::UnsafePath(const QString &program)
{
    // Every account runs the folder's programs and root takes files from it: no one but root
    // may change the folder, the folders above it, or what it holds for others.
    const QString folder = Canonical(program);
    if (!RootOnly(folder))
        return folder;
    for (QString above = QFileInfo(folder).path(); above != folder;) {
        if (!RootOnly(above, true))
            return above;
        const QString next = QFileInfo(above).path();
        if (next == above)
            break;
        above = next;
    }
    const QStringList names = {QStringLiteral("orvane-backend"),
                               QLatin1String(LibraryName),
                               QLatin1String(PpdName),
                               QLatin1String(DesktopName),
                               QStringLiteral("registry.ini"),
                               QStringLiteral("Lintrel"),
                               QStringLiteral("Tavrek64"),
                               QStringLiteral("Pemrith")};
    for (const QString &name : names) {
        const QString path = folder + u'/' + name;
        struct stat st
        {};
        const bool present = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        if (present && !RootOnly(path))
            return path;
    }
    // The libraries the programs load from their own folder; a link among them (a versioned
    // name) is root's, as only root may add one here, and it leads to a file that is root's.
    for (const QString &name :
         QDir(folder).entryList({QStringLiteral("*.so"), QStringLiteral("*.so.*")},
                                QDir::Files | QDir::System | QDir::Hidden)) {
        const QString path = folder + u'/' + name;
        const QString target = QFileInfo(path).canonicalFilePath();
        if (target.isEmpty() || !RootOnly(target))
            return path;
    }
    return QString();
}

bool CFaxPrinterInstaller::PackageInstall(const Folders &folders)
{
    return Canonical(folders.Program) == Canonical(folders.Library);
}

QString CFaxPrinterInstaller::LogFile(const Folders &folders)
{
    if (PackageInstall(folders))
        return QStringLiteral("/var/log/orvane/Install.log");
    // Root writes nothing into a folder that others may change.
    if (::geteuid() == 0 && !UnsafePath(folders.Program).isEmpty())
        return QString();
    return folders.Program + QStringLiteral("Install.log");
}

bool CFaxPrinterInstaller::ProgramFolderIsSafe()
{
    const QString path = UnsafePath(m_folders.Program);
    if (path.isEmpty())
        return true;
    m_log.WriteLog("Unsafe folder: \"%s\" can be changed by other accounts.\r\n", qPrintable(path));
    Fail(tr("%1 is a link or can be changed by an account other than root, and every "
            "account that prints would run what it holds. Install the Orvane "
            "package instead, or copy the program folder to a place only root can "
            "change (such as /opt/orvane) and run Kelmark from there.")
             .arg(path));
    return false;
}

bool CFaxPrinterInstaller::CopyRootOnly(const QString &from, const QString &to, int mode)
{
    // Read without following a link, written beside the target and put in place in one step.
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    QFile source;
    const bool opened = source.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (!opened) {
        ::close(in);
        return false;
    }
    QSaveFile file(to);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() || file.write(block) != block.size()) {
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit())
        return false;
    return ::chmod(QFile::encodeName(to).constData(), mode_t(mode)) == 0;
}

bool CFaxPrinterInstaller::InstallRenderer()
{
    // The renderer and the values it reads, in a folder only root may change.
    const QByteArray library = QFile::encodeName(m_folders.Library);
    if (!QDir().mkpath(m_folders.Library) || ::chmod(library.constData(), 0755) != 0)
        return false;
    if (!CopyRootOnly(m_folders.Program + QLatin1String(LibraryName),
                      m_folders.Library + QLatin1String(LibraryName),
                      0644))
        return false;
    return true;
}

bool CFaxPrinterInstaller::WriteProductValues(bool add)
{
    // The program folder's values serve the action and the client; the library folder's copy
    // serves the renderer, which runs from there. A program folder that others may change is
    // not written at all (it could be changed under the write), nor is a file that is a link.
    bool ok = true;
    for (const QString &folder : {m_folders.Program, m_folders.Library}) {
        if (folder == m_folders.Program && !add && !UnsafePath(folder).isEmpty()) {
            m_log.WriteLog("Product values left in \"%s\".\r\n", qPrintable(folder));
            continue;
        }
        SetMachineRegistryFolder(folder);
        const QString file = RegistryFile(RegistryHive::LocalMachine);
        if (!NoLink(file)) {
            m_log.WriteLog("Refused to write \"%s\": not a plain file.\r\n", qPrintable(file));
            Fail(tr("%1 is a link or not a plain file; it was left as it is.").arg(file));
            ok = false;
            continue;
        }
        if (add) {
            ok = RegWriteString(RegistryHive::LocalMachine,
                                CProductConfig::Key,
                                u"APP_PATH",
                                m_folders.Program)
                 && RegWriteString(RegistryHive::LocalMachine,
                                   CProductConfig::Key,
                                   u"SupportList",
                                   QString::fromLatin1(SupportList))
                 && ok;
            // Read by every account's programs, and by the renderer after it left root.
            ok = NoLink(file) && ::chmod(QFile::encodeName(file).constData(), 0644) == 0 && ok;
        } else {
            RegDeleteValue(RegistryHive::LocalMachine, CProductConfig::Key, u"APP_PATH");
            RegDeleteValue(RegistryHive::LocalMachine, CProductConfig::Key, u"SupportList");
        }
    }
    SetMachineRegistryFolder(QString());
    return ok;
}

bool CFaxPrinterInstaller::InstallAction()
{
    QFile entry(m_folders.Program + QLatin1String(DesktopName));
    if (!entry.open(QIODevice::ReadOnly) || !QDir().mkpath(m_folders.Applications))
        return false;
    const QString target = m_folders.Applications + QLatin1String(DesktopName);
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(DesktopEntryFor(entry.readAll(), m_folders.Program + QStringLiteral("Tavrek64")));
    return file.commit() && ::chmod(QFile::encodeName(target).constData(), 0644) == 0;
}

bool CFaxPrinterInstaller::InstallPolicy(bool add)
{
    QByteArray config;
    QString message;
    if (!m_runner.GetSchedulerConfig(&config, &message)) {
        m_log.WriteLog("Get scheduler configuration failed, err: %s\r\n", qPrintable(message));
        return false;
    }
    const QByteArray changed = add ? WithFaxPolicy(config) : WithoutFaxPolicy(config);
    if (changed == config)
        return true;
    if (!m_runner.PutSchedulerConfig(changed, &message)) {
        m_log.WriteLog("Put scheduler configuration failed, err: %s\r\n", qPrintable(message));
        return false;
    }
    // The scheduler reloads: wait until it answers again.
    for (int poll = 0; poll < ServicePolls; ++poll) {
        m_runner.Sleep(1000);
        if (SchedulerRunning())
            return true;
    }
    return false;
}

bool CFaxPrinterInstaller::Install()
{
    bool ok = true;
    const QString backend = m_folders.Backend + QLatin1String(BackendName);
    SetProgress(0);
    m_done.clear();
    if (!ProgramFolderIsSafe()) {
        SetProgress(100);
        return false;
    }
    // 1. The backend, the port monitor of this printer, and the renderer it loads: root's
    //    copies, never the program folder's files. A package brings its own and they are its
    //    package manager's: nothing is copied over them (nor the renderer onto itself).
    const bool package = PackageInstall(m_folders);
    const bool backendExisted = QFileInfo::exists(backend);
    if (package) {
        m_log.WriteLog("Package install: \"%s\" is the renderer's folder.\r\n",
                       qPrintable(m_folders.Program));
        m_done << (backendExisted
                       ? QStringLiteral("The CUPS backend is %1, as the package installed it.")
                       : tr("The CUPS backend %1 is missing: install the package "
                            "again."))
                      .arg(backend);
        ok = ok && backendExisted;
    } else {
        const bool copied
            = CopyRootOnly(m_folders.Program + QStringLiteral("orvane-backend"), backend, 0700)
              && InstallRenderer();
        m_log.WriteLog("Copy File %s:\"%s\"\r\n",
                       copied ? "Success" : "Failed",
                       qPrintable(backend));
        m_done << (copied ? QStringLiteral("The CUPS backend is %1.")
                          : tr("The CUPS backend %1 could not be written."))
                      .arg(backend);
        ok = ok && copied;
    }
    SetProgress(10);
    SetProgress(20);

    // 2. The scheduler must run to take the queue, and it must start at boot.
    SetProgress(30);
    ControlService(true);
    if (m_folders.Systemd) {
        QString message;
        const int code = Run(QStringLiteral("systemctl"),
                             {QStringLiteral("enable"), QLatin1String(ServiceName)},
                             &message);
        m_log.WriteLog("Enable service %s, err:%d\r\n", code == 0 ? "done" : "failed", code);
    }
    SetProgress(35);
    SetProgress(42);
    m_log.WriteLog(backendExisted ? "InstallMonitor add port only.\r\n"
                                  : "InstallMonitor done.\r\n");

    // 3. What the queue is made of, in the program folder.
    SetProgress(50);
    const QStringList files = {m_folders.Program + QLatin1String(PpdName),
                               package ? backend
                                       : m_folders.Program + QStringLiteral("orvane-backend"),
                               m_folders.Program + QLatin1String(LibraryName)};
    for (int i = 0; i < files.size(); ++i) {
        const QString &path = files[i];
        const bool found = QFileInfo::exists(path);
        m_log.WriteLog("Check File \"%s\", %s.\r\n",
                       qPrintable(path),
                       found ? "found" : "not found");
        ok = ok && found;
        SetProgress(50 + i);
    }
    // Jobs only from authenticated accounts.
    const bool policy = InstallPolicy(true);
    m_log.WriteLog("Install policy %s %s.\r\n", PolicyName, policy ? "done" : "failed");
    if (!policy)
        Fail(tr("The scheduler did not take the policy %1.").arg(QLatin1String(PolicyName)));
    ok = ok && policy;
    for (int position = 60; position <= 68; position += 2)
        SetProgress(position);

    // 4. The queue.
    SetProgress(70);
    const bool existed = QueueExists();
    QString message;
    const QStringList add = {QStringLiteral("-p"),
                             QLatin1String(FaxPrinterQueue),
                             QStringLiteral("-D"),
                             QLatin1String(FaxPrinterName),
                             QStringLiteral("-v"),
                             QLatin1String(DeviceUri),
                             QStringLiteral("-P"),
                             m_folders.Program + QLatin1String(PpdName),
                             QStringLiteral("-o"),
                             QStringLiteral("printer-error-policy=abort-job"),
                             QStringLiteral("-o"),
                             QStringLiteral("printer-op-policy=") + QLatin1String(PolicyName),
                             QStringLiteral("-E")};
    int code = Run(QStringLiteral("lpadmin"), add, &message);
    SetProgress(80);
    if (code == 0) {
        m_log.WriteLog("AddPrinterDriver done.\r\n");
        m_log.WriteLog(existed ? "AddPrinter, Already exists.\r\n" : "AddPrinter done.\r\n");
        Run(QStringLiteral("cupsaccept"), {QLatin1String(FaxPrinterQueue)});
        Run(QStringLiteral("cupsenable"), {QLatin1String(FaxPrinterQueue)});
    } else {
        Fail(tr("AddPrinter failed, err: %1 %2").arg(code).arg(Quoted(message)));
        SetProgress(90);
        // Version 2: the queue without enabling it in the same call (older schedulers refuse
        // -E together with -P), then accepting and enabling it on its own.
        m_log.WriteLog("InstallPrinter failed, call version 2.\r\n");
        QStringList plain = add;
        plain.removeLast();
        const bool added
            = Run(QStringLiteral("lpadmin"), plain, &message) == 0
              && Run(QStringLiteral("cupsaccept"), {QLatin1String(FaxPrinterQueue)}) == 0
              && Run(QStringLiteral("cupsenable"), {QLatin1String(FaxPrinterQueue)}) == 0;
        m_log.WriteLog("InstallPrinter2 done.\r\n");
        if (!added)
            Fail(tr("AddPrinter failed, err: %1 %2").arg(-1).arg(Quoted(message)));
        ok = ok && added;
        code = added ? 0 : -1;
    }
    const QString queue = QStringLiteral("\"%1\" (%2)")
                              .arg(QLatin1String(FaxPrinterQueue), QLatin1String(FaxPrinterName));
    m_done << (code != 0 ? tr("The printer queue %1 could not be added.").arg(queue)
               : existed
                   ? QStringLiteral("The printer queue %1 was there; it is set up again.").arg(queue)
                   : QStringLiteral("Added the printer queue %1.").arg(queue));

    // 5. The file manager's action and the values it and the renderer read; the package
    //    brings both.
    if (package) {
        SetProgress(100);
        return ok;
    }
    const bool values = WriteProductValues(true);
    const bool action = InstallAction();
    m_log.WriteLog("Product values %s.\r\n", values ? "written" : "not written");
    m_log.WriteLog("Send Fax action %s:\"%s\"\r\n",
                   action ? "installed" : "not installed",
                   qPrintable(m_folders.Applications + QLatin1String(DesktopName)));
    m_done << (action ? QStringLiteral("The file manager's \"Send Fax\" action is %1.")
                      : tr("The file manager's \"Send Fax\" action %1 could not be written."))
                  .arg(m_folders.Applications + QLatin1String(DesktopName));
    ok = ok && values && action;
    SetProgress(100);
    return ok;
}

bool CFaxPrinterInstaller::Uninstall()
{
    bool ok = true;
    SetProgress(0);
    m_done.clear();
    QString message;
    const QString queue = QLatin1String(FaxPrinterQueue);
    const QString queueName = QStringLiteral("\"%1\"").arg(queue);
    if (!QueueExists()) {
        m_log.WriteLog("OpenPrinter failed! error code = %d \"%s\"\r\n", 1, "not found");
        m_done << QStringLiteral("There was no printer queue %1.").arg(queueName);
    } else {
        const int code = Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}, &message);
        if (code == 0) {
            m_log.WriteLog("DeletePrinter done.\r\n");
            m_done << QStringLiteral("Removed the printer queue %1.").arg(queueName);
        } else {
            m_log.WriteLog("DeletePrinter failed! error code = %d \"%s\"\r\n",
                           code,
                           qPrintable(message));
            Fail(tr("DeletePrinter failed! error code = %1 %2").arg(code).arg(Quoted(message)));
            // Version 2: a queue with jobs left may be refused; cancel them and try again.
            m_log.WriteLog("UninstallPrinter failed, call version 2.\r\n");
            Run(QStringLiteral("cancel"), {QStringLiteral("-a"), queue});
            const bool removed
                = Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), queue}, &message) == 0;
            m_log.WriteLog("UninstallPrinter2 done.\r\n");
            m_done << (removed ? QStringLiteral("Removed the printer queue %1 and its jobs.")
                               : tr("The printer queue %1 could not be removed."))
                          .arg(queueName);
            ok = ok && removed;
        }
    }
    SetProgress(30);
    // The policy goes with the queue that used it.
    if (!InstallPolicy(false))
        m_log.WriteLog("Uninstall policy %s failed.\r\n", PolicyName);
    SetProgress(50);
    if (PackageInstall(m_folders)) {
        // The backend, the renderer, the values and the action are the package's files: its
        // package manager takes them off with it.
        m_log.WriteLog("Package install: its files are left to the package manager.\r\n");
        m_done << QStringLiteral("The package's files are left to the package manager.");
        SetProgress(70);
        SetProgress(100);
        return ok;
    }
    const QString backend = m_folders.Backend + QLatin1String(BackendName);
    if (!QFileInfo::exists(backend) || QFile::remove(backend)) {
        m_log.WriteLog("DeleteMonitor done.\r\n");
        m_done << QStringLiteral("Removed the CUPS backend %1.").arg(backend);
    } else {
        m_log.WriteLog("DeleteMonitor failed, err:%d\r\n", errno);
        m_done << tr("The CUPS backend %1 could not be removed.").arg(backend);
        ok = false;
    }
    // The renderer's folder holds only what the install put there.
    ok = WriteProductValues(false) && ok;
    for (const QString &name : {QString::fromLatin1(LibraryName), QStringLiteral("registry.ini")})
        QFile::remove(m_folders.Library + name);
    QDir().rmdir(m_folders.Library);
    const QString action = m_folders.Applications + QLatin1String(DesktopName);
    const bool actionLeft = QFileInfo::exists(action) && !QFile::remove(action);
    if (QFileInfo::exists(m_folders.Library + QLatin1String(LibraryName)) || actionLeft) {
        m_log.WriteLog("Remove files failed, err:%d\r\n", errno);
        ok = false;
    }
    m_done << (actionLeft ? tr("The file manager's \"Send Fax\" action %1 could not be removed.")
                          : QStringLiteral("Removed the file manager's \"Send Fax\" action %1."))
                  .arg(action);
    SetProgress(70);
    SetProgress(100);
    return ok;
}
