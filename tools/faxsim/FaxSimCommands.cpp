// The command service (ORVANE_CMD): request/reply commands, status records, fax-list headers and
// the paced file transfers, answered as the server does. What a command changes (accounts,
// settings, deleted tasks) is kept for the run of the simulator, shared by its connections.
#include "FaxSimAccountCommands.h"
#include "FaxSimAdminCommands.h"
#include "FaxSimSendQueue.h"
#include "FaxSimSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr int kRecordSize = 1024;

struct Account
{
    QString password;
    QString extension;
    int permission = 0;
    QMap<QString, QString> mail; // EMAIL_OPT, SMTP_ADDR ... (FaxSimAccountCommands)
};

// What the commands read and change, one instance for all connections. Hold lock while touching
// any other member; order and accounts name the same users and must change together.
struct State
{
    std::mutex lock;
    bool loaded = false;
    QStringList order; // account names in the server's order
    QMap<QString, Account> accounts;
    // Ids that DELETE_FAX has accepted, so that a second request for the same id is told NOT
    // FOUND.
    std::set<int> deletedTasks;
    QMap<QString, QString> time;             // YEAR ... FSK_TIME_ZONE_NAME
    QMap<int, QMap<QString, QString>> lines; // fax settings by LINE_NUM
    QMap<QString, QString> smtp;             // SMTP_ADDR, SMTP_USER, EMAIL_ADDR_FROM, SMTP_PWD
    QMap<QString, QString> network;          // DHCPENABLE, IP ...
    QString bind;
};

// Gives the one State, filled from the configuration on the first call; later calls ignore their
// config. The lock is released on return, so the caller must take it again before using the
// members, and must not call this while holding it, since std::mutex is not recursive.
State &state(const FaxSimConfig &config)
{
    static State s;
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.loaded) {
        s.loaded = true;
        for (const FaxSimAccount &a : config.accounts) {
            s.order.append(a.name);
            s.accounts.insert(a.name, Account{a.storedPassword, a.extension, a.permission, {}});
        }
        s.bind = config.bind;
        s.network = {{"DHCPENABLE", "FALSE"},
                     {"IP", "127.0.0.1"},
                     {"IP2", ""},
                     {"IP3", ""},
                     {"SUBNETMASK", "255.0.0.0"},
                     {"GATEWAY", "127.0.0.1"},
                     {"DNS", "127.0.0.1"}};
    }
    return s;
}

QString value(const QString &message, const char *tag)
{
    return FaxSimSession::tagValue(message, QLatin1String(tag));
}

// The two-argument arg replaces both places in one pass, so a value that itself contains %1 or %2
// goes out unchanged.
QString element(const QString &tag, const QString &v)
{
    return QStringLiteral("<%1>%2</%1>").arg(tag, v);
}

QString reply(const QString &action, const QString &feedback, const QString &rest = QString())
{
    return element(QStringLiteral("ACTION"), action) + element(QStringLiteral("FEEDBACK"), feedback)
           + rest;
}

void pause(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A text reply, whole or as two messages cut inside its last tag.
bool sendReply(FaxSimSession &session, const QString &text)
{
    const int split = session.config().cmdSplitMs;
    if (split < 0 || text.size() < 4)
        return session.send(text);
    // Three characters from the end falls inside the closing tag: the end tag of FEEDBACK is
    // parted just before its last CK and bracket.
    const qsizetype cut = text.size() - 3;
    if (!session.send(text.left(cut)))
        return false;
    pause(split);
    return session.send(text.mid(cut));
}

// Raw bytes, whole or in two pieces with a pause between them.
bool sendBlock(FaxSimSession &session, const QByteArray &bytes)
{
    session.log(">>", QStringLiteral("raw %1 bytes").arg(bytes.size()));
    const int split = session.config().cmdSplitMs;
    if (split < 0 || bytes.size() < 2)
        return session.sendRaw(bytes);
    // An odd length puts the extra byte in the second piece: 5 bytes go out as 2 and 3.
    const qsizetype half = bytes.size() / 2;
    if (!session.sendRaw(bytes.left(half)))
        return false;
    pause(split);
    return session.sendRaw(bytes.mid(half));
}

// Writes v with its lowest byte first: 1200 (0x04B0) becomes B0 04 00 00. The array must already
// reach offset + 4.
void putLE32(QByteArray &b, int offset, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

void putLE16(QByteArray &b, int offset, quint16 v)
{
    b[offset] = char(v & 0xFF);
    b[offset + 1] = char(v >> 8);
}

// A 1024-byte fax header as the server keeps it: TASK_ID, SERVER_ID, STATUS and the dates of
// the task in UTC (2026-03-04 05:06:07, a Wednesday).
QByteArray faxRecord(int taskId, quint32 serverId, int status)
{
    QByteArray b(kRecordSize, '\0');
    putLE32(b, 4, quint32(taskId));
    putLE32(b, 20, serverId);
    putLE32(b, 24, quint32(status));
    // Order of the words: year, month, weekday counted from Sunday as 0, day, hour, minute,
    // second, millisecond. They fill bytes 176 to 191.
    const quint16 date[8] = {2026, 3, 3, 4, 5, 6, 7, 0};
    for (int i = 0; i < 8; ++i)
        putLE16(b, 176 + 2 * i, date[i]);
    return b;
}

// A file of the files folder, never outside it. Names are the server's: a leading folder
// variable ("$STG_DIR$") stands for the files folder, and '\\' parts subfolders
// ("$STG_DIR$log\\2026-12-13.log" is DIR/log/2026-12-13.log).
QString filePath(const FaxSimConfig &config, const QString &name)
{
    QString relative = name;
    if (relative.startsWith(QLatin1Char('$'))) {
        const qsizetype end = relative.indexOf(QLatin1Char('$'), 1);
        // A variable that is opened but not closed makes the name unusable. What stands between
        // the dollar signs is not compared with anything, so each variable means the files folder.
        if (end < 0)
            return QString();
        relative = relative.mid(end + 1);
    }
    const QStringList parts = relative.split(QLatin1Char('\\'));
    if (config.filesFolder.isEmpty() || relative.isEmpty())
        return QString();
    // Each part must be a plain name. A slash is refused because QDir::filePath returns an
    // absolute path unchanged, the dot names because they are steps through the tree and not
    // names, and an empty part because it comes from a leading, doubled or trailing backslash.
    for (const QString &part : parts) {
        if (part.isEmpty() || part.contains(QLatin1Char('/')) || part == QLatin1String("..")
            || part == QLatin1String("."))
            return QString();
    }
    return QDir(config.filesFolder).filePath(parts.join(QLatin1Char('/')));
}

// Zero, negative, overflowing and non-numeric text all give the fallback, so with a fallback of
// 1200 a block size is at least 1 and the transfer loops move on.
int positive(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

// Announces the length, then sends one block for each R of the client: 3000 bytes with a BUFSIZE
// of 1200 go as 1200, 1200 and 600. A file that cannot be opened is refused with FAILED and the
// connection goes on; false means that it ended.
bool downFile(FaxSimSession &session, const QString &request)
{
    const QString action = QStringLiteral("DOWN_FILE");
    const QString path = filePath(session.config(), value(request, "FILE"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return sendReply(session, reply(action, QStringLiteral("FAILED")));
    const QByteArray bytes = file.readAll();
    const int bufSize = positive(value(request, "BUFSIZE"), 1200);
    // cmdFileLen replaces only the announced length; the loop below still sends the file's real
    // bytes.
    const QString announced = session.config().cmdFileLen.isEmpty() ? QString::number(bytes.size())
                                                                    : session.config().cmdFileLen;
    if (!sendReply(session, reply(action, QStringLiteral("OK"), element("FILE_LEN", announced))))
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (!session.waitForR())
            return false;
        const QByteArray block = bytes.mid(done, bufSize);
        if (!sendBlock(session, block))
            return false;
        done += block.size();
    }
    return true;
}

// Answers OK, waits for UPLOAD START, then asks for the blocks and stores the file. After the OK
// the client is told nothing of how it went; a failure to store shows only in the log.
bool upFile(FaxSimSession &session, const QString &request)
{
    const QString action = QStringLiteral("UP_FILE");
    const QString path = filePath(session.config(), value(request, "FILE"));
    bool ok = false;
    const int total = value(request, "FILELEN").toInt(&ok);
    const int bufSize = positive(value(request, "BUFSIZE"), 1200);
    if (path.isEmpty() || !ok || total < 0)
        return sendReply(session, reply(action, QStringLiteral("FAILED")));
    if (!sendReply(session, reply(action, QStringLiteral("OK"))))
        return false;
    QString start;
    if (!session.nextMessage(&start))
        return false;
    if (value(start, "UPLOAD") != QLatin1String("START")) {
        session.log("!!", QStringLiteral("expected UPLOAD START"));
        return true;
    }
    // Kept in memory until complete, so a connection lost midway leaves a file already stored
    // under this name as it was.
    QByteArray received;
    // Every block is asked for with "R"; nothing is said after the last one.
    do {
        if (!session.send(QStringLiteral("R")))
            return false;
        // An empty upload still gets its one R but has no bytes to read.
        if (total == 0)
            break;
        QByteArray block;
        // Asks for no more than what remains: after two blocks of 1200 out of 3000 bytes, 600.
        if (!session.recvRaw(qMin<qsizetype>(bufSize, total - received.size()), &block))
            return false;
        received += block;
    } while (received.size() < total);
    // Closed before the log says so: whoever reads the log may read the file next.
    QFile out(path);
    // The flush makes an error in writing out the buffered bytes count here, before the file is
    // reported as stored.
    const bool stored = out.open(QIODevice::WriteOnly | QIODevice::Truncate)
                        && out.write(received) == total && out.flush();
    out.close();
    if (!stored) {
        session.log("!!", QStringLiteral("cannot store %1").arg(path));
        return true;
    }
    session.log("--", QStringLiteral("stored %1 bytes in %2").arg(total).arg(path));
    return true;
}

// Sends the count of valid ids as AMOUNT, then one record for each R, in the order asked. Every
// record carries the same configured status.
bool sendFaxStatus(FaxSimSession &session, const QString &request, quint32 serverId)
{
    const QString action = QStringLiteral("GET_SEND_FAX_STATUS");
    // Task ids; "all in queue" (the send queue's question) names none: every task is over as
    // soon as it is uploaded, so the queue is empty.
    QStringList ids;
    for (const QString &id :
         value(request, "TASK_ID_LIST").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // Entries that are not positive numbers are dropped without an error: 12,x,-3,40 gives
        // AMOUNT 2. An id given twice stays twice.
        if (id.trimmed().toInt(&ok) > 0 && ok)
            ids.append(id.trimmed());
    }
    if (!sendReply(session,
                   reply(action,
                         QStringLiteral("OK"),
                         element("AMOUNT", QString::number(ids.size())))))
        return false;
    for (const QString &id : ids) {
        if (!session.waitForR())
            return false;
        if (!sendBlock(session, faxRecord(id.toInt(), serverId, session.config().sendStatus)))
            return false;
    }
    return true;
}

// Sends the headers at once as one block, without a text reply first or an R between them: 3 ids
// make 3072 bytes. A single bad id refuses the whole list.
bool faxListByIdx(FaxSimSession &session, const QString &request, quint32 serverId)
{
    // Empty parts are kept here, so an empty list or a stray comma counts as a bad id and is
    // refused.
    const QStringList idx = value(request, "IDX_LIST").split(QLatin1Char(','));
    QByteArray all;
    for (const QString &i : idx) {
        bool ok = false;
        const int n = i.toInt(&ok);
        if (!ok || n <= 0) {
            // The refusal comes where the headers would have come.
            const QString text = reply(QStringLiteral("GET_FAX_LIST_BY_IDX"),
                                       QStringLiteral("FAILED"));
            session.log(">>", text);
            return session.sendRaw(FaxSimSession::frame(text));
        }
        all += faxRecord(n, serverId, 11);
    }
    return sendBlock(session, all);
}

// The caller must hold s.lock. Looking up a line that was never set adds an empty map for it,
// which then yields the defaults.
QString faxSettingReply(State &s, int line)
{
    const QMap<QString, QString> &v = s.lines[line];
    // The default stands in only for a missing key; a value stored as empty goes out empty.
    const auto get = [&v](const char *key, const char *def) {
        return v.value(QLatin1String(key), QLatin1String(def));
    };
    QString r;
    r += element("COMPANY", get("COMPANY", "FaxSim Ltd"));
    r += element("FAX_NUM", get("FAX_NUM", "5550100"));
    r += element("CSID", get("CSID", "FAXSIM"));
    r += element("TAG_FORMAT", get("TAG_FORMAT", "%d %t"));
    r += element("MRECV_CODE", get("MRECV_CODE", "*9"));
    r += element("ECM", get("ECM", "1"));
    r += element("MAX_SPEED", get("MAX_SPEED", "5"));
    r += element("RINGCNT", get("RINGCNT", "2"));
    r += element("OUT_PRF", get("OUT_PRF", "0"));
    r += element("IN_PRF", get("IN_PRF", ""));
    r += element("IP_PRF", get("IP_PRF", ""));
    r += element("LOCAL_CODE", get("LOCAL_CODE", "21"));
    r += element("AUTO_RECV", get("AUTO_RECV", "true"));
    r += element("DIVERR_RECV", get("DIVERR_RECV", "false"));
    r += element("DIS_SEND_VOICE", get("DIS_SEND_VOICE", "false"));
    r += element("DIS_WELCOME", get("DIS_WELCOME", "false"));
    r += element("SUPPORT_SPEED", "13");
    r += element("SEND_PRIORITY", get("SEND_PRIORITY", "0"));
    r += element("LINE_CNT", "2");
    r += element("RST_LINE", get("RST_LINE", "false"));
    r += element("MUST_DIV", get("MUST_DIV", "false"));
    r += element("DIS_BEEP", get("DIS_BEEP", "false"));
    // Kept under RECV_SPEED, the name that SET_FAX_SETTING uses, but sent as Recv_SPEED.
    r += element("Recv_SPEED", get("RECV_SPEED", "5"));
    return r;
}

// Overwrites each listed tag without testing that the request has it, unlike
// FaxSimStoreAccountMail, so a setting request must carry its full set. The caller holds the lock.
void storeTags(const QString &request, const QStringList &tags, QMap<QString, QString> *into)
{
    for (const QString &t : tags)
        into->insert(t, FaxSimSession::tagValue(request, t));
}

// The reply to one request; false when the connection ended.
bool answer(FaxSimSession &session, const QString &request)
{
    const FaxSimConfig &config = session.config();
    State &s = state(config);
    const QString action = value(request, "ACTION");
    // The id is read as hexadecimal, 1F being 31; text that is not hexadecimal gives 0.
    const quint32 serverId = config.serverId.toUInt(nullptr, 16);
    const QString ok = QStringLiteral("OK");
    const QString failed = QStringLiteral("FAILED");

    // The transfers and record lists are handled before the lock is taken: they exchange blocks
    // with the client and use nothing of State, and holding the lock meanwhile would stall the
    // other connections.
    if (action == QLatin1String("DOWN_FILE"))
        return downFile(session, request);
    if (action == QLatin1String("UP_FILE"))
        return upFile(session, request);
    if (action == QLatin1String("GET_SEND_FAX_STATUS"))
        return sendFaxStatus(session, request, serverId);
    if (action == QLatin1String("GET_FAX_LIST_BY_IDX"))
        return faxListByIdx(session, request, serverId);

    QString text;
    {
        // The reply is built under the lock but sent after this block has released it, so a slow
        // client or a split pause holds up nobody else.
        std::lock_guard<std::mutex> guard(s.lock);
        const QString user = value(request, "USER_NAME");
        // Text that is no number gives 0, which the commands that check the id take as invalid.
        const int taskId = value(request, "TASKID").toInt();
        if (action == QLatin1String("GET_NETWORK_SETTING")) {
            QString rest;
            for (auto it = s.network.cbegin(); it != s.network.cend(); ++it)
                rest += element(it.key(), it.value());
            text = reply(action, ok, rest);
        } else if (action == QLatin1String("NETWORK_SETTING")) {
            storeTags(request,
                      {"DHCPENABLE", "IP", "IP2", "IP3", "SUBNETMASK", "GATEWAY", "DNS"},
                      &s.network);
            text = reply(action, ok, element("VERIFY_WAIT", "30"));
        } else if (action == QLatin1String("NETWORK_SETTING_VERIFY")) {
            text = reply(action, ok);
        } else if (action == QLatin1String("SEND_FAX_PAUSE")) {
            // Pause and retry have their own feedback words and are granted for any id, as no task
            // state is kept.
            text = reply(action,
                         QStringLiteral("PAUSE_OK"),
                         element("TASKID", QString::number(taskId)));
        } else if (action == QLatin1String("SEND_FAX_RETRY")) {
            text = reply(action,
                         QStringLiteral("RETRY_OK"),
                         element("TASKID", QString::number(taskId)));
        } else if (action == QLatin1String("GET_USER_LIST")) {
            // The list comes from order because the accounts map would give the names sorted.
            text = reply(action, ok, element("USER_LIST", s.order.join(QLatin1Char(','))));
        } else if (action == QLatin1String("GET_USER_INFO")) {
            const auto it = s.accounts.constFind(user);
            text = it == s.accounts.cend()
                       ? reply(action, failed)
                       : reply(action,
                               ok,
                               element("USER_NAME", user) + element("EXT_NUM", it->extension)
                                   + element("PERMISSION", QString::number(it->permission))
                                   + element("VER", "4") + FaxSimAccountMailReply(it->mail));
        } else if (action == QLatin1String("ADD_USER")) {
            // An empty or taken name is refused, which keeps a name from being added to order
            // twice.
            if (user.isEmpty() || s.accounts.contains(user)) {
                text = reply(action, failed);
            } else {
                s.order.append(user);
                s.accounts.insert(user,
                                  Account{value(request, "USER_PWD"),
                                          value(request, "EXT_NUM"),
                                          value(request, "PERMISSION").toInt(),
                                          {}});
                FaxSimStoreAccountMail(request, &s.accounts[user].mail);
                text = reply(action, ok);
            }
        } else if (action == QLatin1String("DELETE_USER")) {
            const bool known = s.accounts.remove(user) > 0;
            s.order.removeAll(user);
            text = reply(action, known ? ok : failed);
        } else if (action == QLatin1String("MODIFY_USER")) {
            const auto it = s.accounts.find(user);
            if (it == s.accounts.end()) {
                text = reply(action, failed);
            } else {
                // EXT_NUM decides for both fields: a request without it keeps extension and
                // permission, while one with it must also bring PERMISSION, as text that is no
                // number is stored as 0.
                if (request.contains(QLatin1String("<EXT_NUM>"), Qt::CaseInsensitive)) {
                    it->extension = value(request, "EXT_NUM");
                    it->permission = value(request, "PERMISSION").toInt();
                }
                FaxSimStoreAccountMail(request, &it->mail);
                // An empty USER_PWD keeps the password.
                if (!value(request, "USER_PWD").isEmpty())
                    it->password = value(request, "USER_PWD");
                text = reply(action, ok);
            }
        } else if (action == QLatin1String("USER_PWD_MODIFY")) {
            // Unlike MODIFY_USER, this stores an empty USER_PWD too.
            const auto it = s.accounts.find(user);
            if (it != s.accounts.end())
                it->password = value(request, "USER_PWD");
            text = reply(action, it != s.accounts.end() ? ok : failed);
        } else if (action == QLatin1String("GET_TIME_SETTING")) {
            // The clock is read only while no time is stored, and then stands still: later replies
            // repeat that first reading until SET_TIME_SETTING replaces it.
            if (s.time.isEmpty()) {
                const QDateTime now = QDateTime::currentDateTimeUtc();
                s.time = {{"YEAR", QString::number(now.date().year())},
                          {"MONTH", QString::number(now.date().month())},
                          {"DAY", QString::number(now.date().day())},
                          {"HOUR", QString::number(now.time().hour())},
                          {"MINUTE", QString::number(now.time().minute())},
                          {"SECOND", QString::number(now.time().second())},
                          {"FSK_SYNC", "FALSE"},
                          {"FSK_TIME_ZONE", "0"},
                          {"FSK_TIME_ZONE_NAME", "0"}};
            }
            QString rest;
            for (auto it = s.time.cbegin(); it != s.time.cend(); ++it)
                rest += element(it.key(), it.value());
            text = reply(action, ok, rest);
        } else if (action == QLatin1String("SET_TIME_SETTING")) {
            storeTags(request,
                      {"YEAR",
                       "MONTH",
                       "DAY",
                       "HOUR",
                       "MINUTE",
                       "SECOND",
                       "FSK_SYNC",
                       "FSK_TIME_ZONE",
                       "FSK_TIME_ZONE_NAME"},
                      &s.time);
            text = reply(action, ok);
        } else if (action == QLatin1String("GET_FAX_SETTING")) {
            text = reply(action, ok, faxSettingReply(s, value(request, "LINE_NUM").toInt()));
        } else if (action == QLatin1String("SET_FAX_SETTING")) {
            // The set covers every key that faxSettingReply looks up, so after one request none of
            // that line's defaults show.
            storeTags(request,
                      {"TAG_FORMAT",  "COMPANY",        "FAX_NUM",     "CSID",
                       "ECM",         "MAX_SPEED",      "RECV_SPEED",  "RINGCNT",
                       "LOCAL_CODE",  "IP_PRF",         "OUT_PRF",     "IN_PRF",
                       "AUTO_RECV",   "MUST_DIV",       "DIS_BEEP",    "RST_LINE",
                       "DIVERR_RECV", "DIS_SEND_VOICE", "DIS_WELCOME", "SEND_PRIORITY",
                       "MRECV_CODE"},
                      &s.lines[value(request, "LINE_NUM").toInt()]);
            text = reply(action, ok);
        } else if (action == QLatin1String("DISTRIBUTE_FAX")
                   || action == QLatin1String("MODIFY_FAX")) {
            text = taskId > 0 ? reply(action, ok, element("TASKID", QString::number(taskId)))
                              : reply(action, failed);
        } else if (action == QLatin1String("DELETE_FAX")) {
            // insert tells through second whether the id is new: deleting task 12 gives OK the
            // first time and NOT FOUND after that, on whichever connection it is asked.
            if (taskId <= 0)
                text = reply(action, failed);
            else if (!s.deletedTasks.insert(taskId).second)
                text = reply(action, QStringLiteral("NOT FOUND"));
            else
                text = reply(action, ok, element("REMOVE", value(request, "REMOVE")));
        } else if (action == QLatin1String("GET_SVR_INFO")) {
            text = reply(action, ok, FaxSimServerInfo(config));
        } else if (action == QLatin1String("GET_PUB_SMTP_SETTING")) {
            text = reply(action, ok, FaxSimSmtpReply(s.smtp));
        } else if (action == QLatin1String("SET_PUB_SMTP_SETTING")) {
            FaxSimStoreSmtp(request, &s.smtp);
            text = reply(action, ok);
        } else if (action == QLatin1String("RESET_SYSTEM")) {
            text = reply(action, ok);
        } else if (action == QLatin1String("GET_NEW_FAX")) {
            text = reply(action, ok, element("AMOUNT", "0"));
        } else if (action == QLatin1String("GET_SERVER_BUSY")) {
            const QString busy = FaxSimServerBusy(config);
            text = busy.isEmpty() ? reply(action, failed, element("ERROR", "busy"))
                                  : reply(action, ok, busy);
        } else if (action == QLatin1String("GET_SERVER_BIND")) {
            text = reply(action, ok, element("BIND", s.bind));
        } else if (action == QLatin1String("SET_SERVER_BIND")) {
            s.bind = value(request, "BIND");
            text = reply(action, ok);
        } else {
            text = reply(action, failed, element("ERROR", "unknown action"));
        }
    }
    return sendReply(session, text);
}

} // namespace

// Serves one connection until a message cannot be read or a reply cannot be sent. Requests are
// taken one at a time, and a transfer reads its own R messages inside answer.
void ServeCommands(FaxSimSession &session)
{
    QString request;
    while (session.nextMessage(&request)) {
        // An R that arrives between requests belongs to no transfer; without this it would be
        // answered as an unknown action.
        if (request == QLatin1String("R"))
            continue;
        // The text is looked for anywhere in the request, and the pauses of several matches add
        // up. They come before answer, so no lock is held meanwhile.
        for (const auto &delay : session.config().cmdDelays) {
            if (request.contains(delay.first))
                pause(delay.second);
        }
        if (!answer(session, request))
            return;
    }
}
