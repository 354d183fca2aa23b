#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the installer runs (lpadmin, cupsaccept, systemctl ...) and how it waits, behind an
// interface so that tests replay a script instead of changing the machine's printers.
class ICommandRunner
{
public:
    virtual ~ICommandRunner() = default;
    // Runs `program` with `arguments` and waits at most `timeoutMs` for it (killed after that).
    // The exit code, or -1 when it could not be started or did not end in time; its standard
    // error (or the reason it did not run) goes to `message`.
    virtual int Run(const QString &program,
                    const QStringList &arguments,
                    int timeoutMs,
                    QString *message)
        = 0;
    virtual void Sleep(int milliseconds) = 0;
    // Whether the scheduler the tools talk to (CUPS_SERVER or the system's) answers. Not
    // "lpstat -r": it exits 0 whether the scheduler runs or not.
    virtual bool SchedulerRunning() = 0;
    // The scheduler's configuration (cupsd.conf) as the scheduler the tools talk to serves it,
    // and a new one put in its place (the scheduler then reloads it). False on failure, with
    // the reason in `message`. Runners that reach no scheduler keep these.
    virtual bool GetSchedulerConfig(QByteArray *, QString *message)
    {
        *message = QStringLiteral("no scheduler");
        return false;
    }
    virtual bool PutSchedulerConfig(const QByteArray &, QString *message)
    {
        *message = QStringLiteral("no scheduler");
        return false;
    }
};

// The real one: programs looked up in PATH, arguments passed as they stand (no shell).
class CCommandRunner : public ICommandRunner
{
public:
    int Run(const QString &program,
            const QStringList &arguments,
            int timeoutMs,
            QString *message) override;
    void Sleep(int milliseconds) override;
    bool SchedulerRunning() override;
    bool GetSchedulerConfig(QByteArray *config, QString *message) override;
    bool PutSchedulerConfig(const QByteArray &config, QString *message) override;
};
