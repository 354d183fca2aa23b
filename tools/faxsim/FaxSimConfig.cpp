/*
 * Turns the command line into the simulator's settings, filling the members of one FaxSimConfig as
 * it goes. The parser walks the arguments once from left to right and hands account files and
 * script files to two loaders, which add to the same object. Single accounts and account files
 * share one field parser, so both obey the same rules. The first error stops everything, and
 * whatever was stored before it stays stored, so a config whose parse failed is only partly
 * filled.
 */
#include "FaxSimConfig.h"

#include <QFile>
#include <QTextStream>

namespace {

// Checks only that another argument follows. A value that itself looks like an option is accepted
// as the value.
bool needValue(const QStringList &args, int i, QString *error)
{
    if (i + 1 < args.size())
        return true;
    *error = QStringLiteral("%1 needs a value").arg(args[i]);
    return false;
}

// Takes name, stored password, permission and extension in that order. The account may be partly
// filled when this returns false, so callers append it only on success.
bool parseAccount(const QStringList &fields, FaxSimAccount *account)
{
    if (fields.size() < 2 || fields[0].isEmpty())
        return false;
    account->name = fields[0];
    account->storedPassword = fields[1];
    bool ok = true;
    // A missing permission means 0, but one that is present must be a number. "bob:ff::12" is
    // refused because its third field is empty, so an extension can't be given without a
    // permission.
    account->permission = fields.size() > 2 ? fields[2].toInt(&ok) : 0;
    account->extension = fields.size() > 3 ? fields[3] : QString();
    return ok;
}

} // namespace

// Repeating a plain option overwrites the earlier value, while --account, --accounts and
// --cmd-delay add to their lists.
bool FaxSimConfig::parse(const QStringList &args, QString *error)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--silent")) {
            silent = true;
            continue;
        }
        if (a == QLatin1String("--no-verdict")) {
            noVerdict = true;
            continue;
        }
        if (a == QLatin1String("--voice-close")) {
            voiceClose = true;
            continue;
        }
        // The flags without a value have all been handled above, so anything left must have one.
        // An unknown option in last place is therefore reported as needing a value.
        if (!needValue(args, i, error))
            return false;
        // Steps over the value so that the loop doesn't read it as an option; a still refers to
        // the option's name.
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--port"))
            basePort = v.toInt(&ok);
        else if (a == QLatin1String("--bind-address"))
            bindAddress = v;
        else if (a == QLatin1String("--server-id"))
            serverId = v;
        else if (a == QLatin1String("--verify"))
            verifyString = v;
        else if (a == QLatin1String("--swver"))
            softwareVersion = v;
        else if (a == QLatin1String("--service-name"))
            serviceNameOverride = v;
        else if (a == QLatin1String("--before-greeting"))
            beforeGreeting = v;
        else if (a == QLatin1String("--bind"))
            bind = v;
        else if (a == QLatin1String("--ping-ms"))
            pingMs = v.toInt(&ok);
        else if (a == QLatin1String("--log"))
            logPath = v;
        else if (a == QLatin1String("--server-name"))
            serverName = v;
        else if (a == QLatin1String("--upload-dir"))
            uploadDir = v;
        else if (a == QLatin1String("--task-id"))
            firstTaskId = v.toInt(&ok);
        else if (a == QLatin1String("--recv-commands"))
            recvCommandsPath = v;
        else if (a == QLatin1String("--voice-wave"))
            voiceWave = v;
        else if (a == QLatin1String("--voice-datagram")) {
            voiceDatagram = v.toInt(&ok);
            // The upper bound stays below the largest UDP payload over IPv4, 65507 bytes.
            ok = ok && voiceDatagram > 0 && voiceDatagram <= 65000;
        } else if (a == QLatin1String("--voice-pace-ms"))
            voicePaceMs = v.toInt(&ok);
        else if (a == QLatin1String("--discovery")) {
            // PROBE[:REPLY]
            const QStringList ports = v.split(QLatin1Char(':'));
            // Splitting always yields at least one part, so ports[0] exists even for an empty
            // value; its conversion then fails.
            discoveryPort = ports[0].toInt(&ok);
            if (ok && ports.size() > 1)
                discoveryReplyPort = ports[1].toInt(&ok);
            // "6000" leaves the reply port at its current value, 5077 by default, and that is what
            // gets checked here. "6000:6001:1" fails on the number of parts.
            ok = ok && ports.size() <= 2 && discoveryPort > 0 && discoveryPort <= 65535
                 && discoveryReplyPort > 0 && discoveryReplyPort <= 65535;
        } else if (a == QLatin1String("--account")) {
            FaxSimAccount account;
            ok = parseAccount(v.split(QLatin1Char(':')), &account);
            if (ok)
                accounts.append(account);
        } else if (a == QLatin1String("--accounts")) {
            // The loader has already set a message with the path, so this returns directly instead
            // of falling through to the general "bad value" text.
            if (!loadAccounts(v, error))
                return false;
        } else if (a == QLatin1String("--files")) {
            filesFolder = v;
        } else if (a == QLatin1String("--cmd-delay")) {
            // TEXT:MS, split at the last colon
            const qsizetype colon = v.lastIndexOf(QLatin1Char(':'));
            const int ms = colon > 0 ? v.mid(colon + 1).toInt(&ok) : 0;
            // Without a usable colon no conversion ran and ok is still true, hence the second
            // test. "A:B:250" gives the text "A:B" and 250 ms; ":250" is refused for its empty
            // text.
            ok = ok && colon > 0;
            if (ok)
                cmdDelays.append({v.left(colon), ms});
        } else if (a == QLatin1String("--cmd-split")) {
            cmdSplitMs = v.toInt(&ok);
        } else if (a == QLatin1String("--send-status")) {
            sendStatus = v.toInt(&ok);
        } else if (a == QLatin1String("--server-busy")) {
            busyLines = v.toInt(&ok);
        } else if (a == QLatin1String("--cmd-file-len")) {
            cmdFileLen = v;
        } else if (a == QLatin1String("--script")) {
            if (!loadScript(v, error))
                return false;
        } else {
            *error = QStringLiteral("unknown option %1").arg(a);
            return false;
        }
        if (!ok) {
            *error = QStringLiteral("bad value for %1: %2").arg(a, v);
            return false;
        }
    }
    // The highest base accepted is 65529, so that base + 6 still fits in 65535. Zero passes.
    if (basePort < 0 || basePort > 65535 - 6) {
        *error = QStringLiteral("port out of range");
        return false;
    }
    return true;
}

bool FaxSimConfig::loadAccounts(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QTextStream in(&f);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Counted before blank lines and "#" lines are skipped, so error messages match the line
        // numbers in the file.
        ++lineNo;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        FaxSimAccount account;
        // Runs of spaces count as one separator, so a field can't be left empty here as it can
        // with the colons of --account.
        if (!parseAccount(line.split(QLatin1Char(' '), Qt::SkipEmptyParts), &account)) {
            *error = QStringLiteral("%1:%2: bad account line").arg(path).arg(lineNo);
            return false;
        }
        accounts.append(account);
    }
    return true;
}

bool FaxSimConfig::loadScript(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    QTextStream in(&f);
    QString service;
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString raw = in.readLine();
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            service = line.mid(1, line.size() - 2);
            // The lookup alone creates an empty list, so a section without steps is still present
            // in the map. A section name that appears again continues its earlier list.
            scripts[service];
            continue;
        }
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString verb = blank < 0 ? line : line.left(blank);
        // Cuts at the first blank only, so the text keeps its inner spacing; blanks at the end of
        // the line were already trimmed.
        const QString rest = blank < 0 ? QString() : line.mid(blank + 1);
        FaxSimStep step;
        bool ok = !service.isEmpty();
        if (verb == QLatin1String("expect")) {
            step.kind = FaxSimStep::Expect;
            step.text = rest;
        } else if (verb == QLatin1String("send")) {
            step.kind = FaxSimStep::Send;
            step.text = rest;
        } else if (verb == QLatin1String("sendraw")) {
            step.kind = FaxSimStep::SendRaw;
            // fromHex skips characters that aren't hex digits, so "0d 0a" and "0d0a" give the same
            // two bytes.
            step.bytes = QByteArray::fromHex(rest.toLatin1());
        } else if (verb == QLatin1String("waitr")) {
            step.kind = FaxSimStep::WaitR;
        } else if (verb == QLatin1String("recvraw")) {
            step.kind = FaxSimStep::RecvRaw;
            step.count = rest.toInt(&ok);
        } else if (verb == QLatin1String("sleep")) {
            step.kind = FaxSimStep::Sleep;
            step.count = rest.toInt(&ok);
        } else if (verb == QLatin1String("close")) {
            step.kind = FaxSimStep::Close;
        } else {
            ok = false;
        }
        if (!ok) {
            *error = QStringLiteral("%1:%2: bad script line").arg(path).arg(lineNo);
            return false;
        }
        scripts[service].append(step);
    }
    return true;
}
