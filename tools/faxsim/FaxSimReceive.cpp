// The receive-fax service as the server runs it: after the client's RECVFAX request it pushes
// what the command file (--recv-commands) lists, in order, on every connection:
//
//   fax TASK RECEIVER SIZE [CID [SENDER [PHONE]]]     a fax with a generated body of SIZE bytes
//   faxfile TASK RECEIVER PATH [CID [SENDER [PHONE]]] a fax whose body is the file at PATH
//   folder DIR RECEIVER FIRST_TASK            every file of DIR (by name) as a fax
//   bufsize N                                  block size of the following faxes (default 4096)
//   date YYYY-MM-DDTHH:MM:SS                   DATE_TIME (UTC) of the following faxes and status
//                                              reports (default: the time they are sent)
//   status [SPLIT]                             a status report; SPLIT > 0 sends the 1024-byte
//                                              header in two pieces, the first SPLIT bytes long
//   amount0 CHECKED [SEARCHING]                an announcement of no fax
//   cut TASK BYTES                             the first time TASK is pushed, the connection is
//                                              closed after BYTES bytes of it
//   send TEXT                                  a message as it stands (CID, PHONE_REC, NEW_IP...);
//                                              "A||B" sends two messages in one write
//   sendraw HEX                                bytes as they stand, outside any framing (a
//                                              stray byte that shifts the client's framing)
//   expect TEXT                                the client's next message is TEXT ("!!" if not)
//   flood MEGABYTES                            that many megabytes of small messages of an
//                                              unknown tag, as fast as the client takes them;
//                                              "flood sent N messages" is logged after them
//   sleep MS | close
//
// A line may start with "@N": it runs on the N-th receive connection only (from 1). A fax goes
// only to the connection of the account it is addressed to (RECEIVER), or of every account for
// "public"; "misdirected" before fax, faxfile or folder pushes it to whoever is logged in, as a
// server that mixes up its receivers would. Faxes are pushed only above the marks the client
// sent (LAST_RECV_ID for its own and other receivers,
// LAST_PUB_ID for "public", and only when the client sent one), one announcement each, with
// the number of faxes still to come. Each fax is sent as header and body in blocks, the next
// block after each "R"; "ack TASK" is logged for every RECV_OK.

#include "FaxSimSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <mutex>
#include <set>

namespace {

std::atomic<int> g_connections{0};
std::mutex g_cutLock;
std::set<int> g_cutsDone;

struct PushFax
{
    int task = 0;
    QString receiver;
    QString cid;
    QString sender;
    QString phone;
    QByteArray body;
    int bufSize = 4096;
    int cutAfter = -1;
    QDateTime date; // UTC; invalid: the time it is sent
};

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

void putText(QByteArray &b, int offset, int size, const QString &text)
{
    const QString cut = text.left(size / 2 - 1);
    for (int i = 0; i < cut.size(); ++i)
        putLE16(b, offset + 2 * i, cut[i].unicode());
}

// The pages of a classic TIFF file: the length of its chain of directories (0 when the bytes are
// no TIFF, a chain that loops or leaves the file ends the count).
int tiffPageCount(const QByteArray &body)
{
    if (body.size() < 8)
        return 0;
    const bool little = body.startsWith("II*");
    if (!little && !body.startsWith(QByteArray("MM\0*", 4)))
        return 0;
    const auto read = [&](qsizetype at, int bytes) -> quint32 {
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i) {
            const quint32 byte = quint8(body[at + (little ? i : bytes - 1 - i)]);
            v |= byte << (8 * i);
        }
        return v;
    };
    int pages = 0;
    qsizetype ifd = read(4, 4);
    std::set<qsizetype> seen;
    while (ifd >= 8 && ifd + 2 <= body.size() && seen.insert(ifd).second) {
        const qsizetype entries = read(ifd, 2);
        const qsizetype next = ifd + 2 + entries * 12;
        if (next + 4 > body.size())
            break;
        ++pages;
        ifd = read(next, 4);
    }
    return pages;
}

// The server's 1024-byte record of a fax: dates in UTC, the page count of its TIFF.
QByteArray makeHeader(const PushFax &fax, const QString &serverId)
{
    QByteArray h(1024, '\0');
    putLE32(h, 4, quint32(fax.task));
    putLE32(h, 160, quint32(tiffPageCount(fax.body)));
    putLE32(h, 20, serverId.toUInt(nullptr, 16));
    putText(h, 32, 64, fax.cid);
    putText(h, 96, 64, fax.phone);
    const QDateTime now = fax.date.isValid() ? fax.date : QDateTime::currentDateTimeUtc();
    const QDate d = now.date();
    const QTime t = now.time();
    const quint16 date[] = {quint16(d.year()),
                            quint16(d.month()),
                            quint16(d.dayOfWeek() % 7),
                            quint16(d.day()),
                            quint16(t.hour()),
                            quint16(t.minute()),
                            quint16(t.second()),
                            0};
    for (int i = 0; i < 8; ++i)
        putLE16(h, 176 + 2 * i, date[i]);
    putText(h, 404, 64, fax.receiver);
    putText(h, 468, 64, fax.sender);
    return h;
}

QByteArray generatedBody(int size, int task)
{
    QByteArray body(size, '\0');
    for (int i = 0; i < size; ++i)
        body[i] = char((i * 7 + task * 13) & 0xFF);
    return body;
}

// Sends one fax: 1 acknowledged, 0 refused with "F", -1 not acknowledged.
int pushFax(FaxSimSession &s, const PushFax &fax, int remaining, int checkedId)
{
    const QByteArray data = makeHeader(fax, s.config().serverId) + fax.body;
    s.send(QStringLiteral("<NEWFAX_AMOUNT>%1</NEWFAX_AMOUNT><CHECKED_ID>%2</CHECKED_ID>"
                          "<FILELEN>%3</FILELEN><HEADERSIZE>1024</HEADERSIZE>"
                          "<BUFSIZE>%4</BUFSIZE>")
               .arg(remaining)
               .arg(checkedId)
               .arg(data.size())
               .arg(fax.bufSize));
    QString reply;
    if (!s.nextMessage(&reply, false))
        return -1;
    if (reply != QLatin1String("R")) {
        s.log("--", QStringLiteral("refused task %1").arg(fax.task));
        return 0;
    }
    qsizetype sent = 0;
    while (sent < data.size()) {
        qsizetype n = qMin<qsizetype>(fax.bufSize, data.size() - sent);
        if (fax.cutAfter >= 0 && sent + n > fax.cutAfter) {
            s.sendRaw(data.mid(sent, fax.cutAfter - sent));
            s.log("--",
                  QStringLiteral("cut task %1 after %2 bytes").arg(fax.task).arg(fax.cutAfter));
            return -1;
        }
        if (!s.sendRaw(data.mid(sent, n)))
            return -1;
        sent += n;
        if (sent < data.size() && !s.waitForR())
            return -1;
    }
    for (;;) {
        const int r = s.nextMessageWithin(&reply, 30000);
        if (r <= 0)
            return -1;
        if (FaxSimSession::tagValue(reply, QStringLiteral("FEEDBACK")) == QLatin1String("RECV_OK")) {
            const int len = FaxSimSession::tagValue(reply, QStringLiteral("FILELEN")).toInt();
            s.log("--",
                  QStringLiteral("ack task %1%2")
                      .arg(fax.task)
                      .arg(len == data.size() ? QString() : QStringLiteral(" bad length")));
            return 1;
        }
    }
}

void sendStatus(FaxSimSession &s, int split, const QDateTime &date)
{
    s.send(QStringLiteral("<FAX_STATUS>SEND</FAX_STATUS><HEADERSIZE>1024</HEADERSIZE>"));
    QString reply;
    for (;;) {
        if (s.nextMessageWithin(&reply, 10000) <= 0)
            return;
        if (FaxSimSession::tagValue(reply, QStringLiteral("ACTION")) == QLatin1String("RECV_STAT"))
            break;
    }
    PushFax report;
    report.task = 4242;
    report.receiver = s.account().name;
    report.date = date;
    const QByteArray header = makeHeader(report, s.config().serverId);
    if (split > 0 && split < header.size()) {
        s.sendRaw(header.left(split));
        QThread::msleep(200);
        s.sendRaw(header.mid(split));
    } else {
        s.sendRaw(header);
    }
    s.log("--", QStringLiteral("status header sent"));
}

QStringList readCommands(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

} // namespace

void ServeRecvFax(FaxSimSession &s)
{
    const int connection = ++g_connections;
    QString request;
    for (;;) {
        if (!s.nextMessage(&request))
            return;
        if (FaxSimSession::tagValue(request, QStringLiteral("ACTION")) == QLatin1String("RECVFAX"))
            break;
    }
    const int lastRecv = FaxSimSession::tagValue(request, QStringLiteral("LAST_RECV_ID")).toInt();
    const QString pubText = FaxSimSession::tagValue(request, QStringLiteral("LAST_PUB_ID"));
    const bool pubAllowed = request.contains(QLatin1String("<LAST_PUB_ID>"));
    const int lastPub = pubText.toInt();
    s.log("--",
          QStringLiteral("connection %1 last recv %2 last pub %3")
              .arg(connection)
              .arg(lastRecv)
              .arg(pubAllowed ? pubText : QStringLiteral("none")));

    // Faxes are gathered first, so that each announcement can say how many are still to come.
    struct Step
    {
        QStringList words;
        QList<PushFax> faxes;
    };
    QList<Step> steps;
    QMap<int, int> cuts;
    int bufSize = 4096;
    QDateTime date;
    for (QString line : readCommands(s.config().recvCommandsPath)) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('@'))) {
            const qsizetype blank = line.indexOf(QLatin1Char(' '));
            if (line.mid(1, blank - 1).toInt() != connection)
                continue;
            line = line.mid(blank + 1).trimmed();
        }
        Step step;
        step.words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool misdirected = step.words.value(0) == QLatin1String("misdirected");
        if (misdirected)
            step.words.removeFirst();
        if (step.words.isEmpty())
            continue;
        const QStringList &w = step.words;
        const auto wanted = [&](const PushFax &fax) {
            if (fax.receiver == QLatin1String("public"))
                return pubAllowed && fax.task > lastPub;
            return fax.task > lastRecv
                   && (misdirected
                       || fax.receiver.compare(s.account().name, Qt::CaseInsensitive) == 0);
        };
        const auto make = [&](int task, const QString &receiver, QByteArray body, int from) {
            PushFax fax;
            fax.task = task;
            fax.receiver = receiver;
            fax.body = std::move(body);
            fax.cid = w.size() > from ? w[from] : QString();
            fax.sender = w.size() > from + 1 ? w[from + 1] : QString();
            fax.phone = w.size() > from + 2 ? w[from + 2] : QString();
            fax.bufSize = bufSize;
            fax.date = date;
            return fax;
        };
        if (w[0] == QLatin1String("bufsize") && w.size() > 1) {
            bufSize = w[1].toInt();
            continue;
        }
        if (w[0] == QLatin1String("date") && w.size() > 1) {
            date = QDateTime::fromString(w[1], Qt::ISODate);
            date.setTimeSpec(Qt::UTC);
            // Status reports read it when they are sent: keep the line.
        }
        if (w[0] == QLatin1String("cut") && w.size() > 2) {
            cuts[w[1].toInt()] = w[2].toInt();
            continue;
        }
        if (w[0] == QLatin1String("fax") && w.size() > 3) {
            PushFax fax = make(w[1].toInt(), w[2], generatedBody(w[3].toInt(), w[1].toInt()), 4);
            if (wanted(fax))
                step.faxes.append(fax);
        } else if (w[0] == QLatin1String("faxfile") && w.size() > 3) {
            QFile f(w[3]);
            f.open(QIODevice::ReadOnly);
            PushFax fax = make(w[1].toInt(), w[2], f.readAll(), 4);
            if (wanted(fax))
                step.faxes.append(fax);
        } else if (w[0] == QLatin1String("folder") && w.size() > 3) {
            QDir dir(w[1]);
            int task = w[3].toInt();
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
                QFile f(dir.filePath(name));
                f.open(QIODevice::ReadOnly);
                PushFax fax = make(task++, w[2], f.readAll(), 99);
                if (wanted(fax))
                    step.faxes.append(fax);
            }
        }
        steps.append(step);
    }
    int remaining = 0;
    int checkedId = 0;
    for (const Step &step : steps) {
        remaining += int(step.faxes.size());
        for (const PushFax &fax : step.faxes)
            checkedId = qMax(checkedId, fax.task);
    }

    QDateTime statusDate;
    for (const Step &step : steps) {
        const QStringList &w = step.words;
        if (!step.faxes.isEmpty() || w[0].startsWith(QLatin1String("fax"))
            || w[0] == QLatin1String("folder")) {
            for (PushFax fax : step.faxes) {
                {
                    std::lock_guard guard(g_cutLock);
                    if (cuts.contains(fax.task) && g_cutsDone.insert(fax.task).second)
                        fax.cutAfter = cuts[fax.task];
                }
                // A fax the client did not take ends the connection, as a server gives up on
                // a client that does not acknowledge.
                if (pushFax(s, fax, remaining--, checkedId) < 0) {
                    s.shutdown();
                    return;
                }
            }
        } else if (w[0] == QLatin1String("date") && w.size() > 1) {
            statusDate = QDateTime::fromString(w[1], Qt::ISODate);
            statusDate.setTimeSpec(Qt::UTC);
        } else if (w[0] == QLatin1String("status")) {
            sendStatus(s, w.size() > 1 ? w[1].toInt() : 0, statusDate);
        } else if (w[0] == QLatin1String("amount0") && w.size() > 1) {
            QString text
                = QStringLiteral("<NEWFAX_AMOUNT>0</NEWFAX_AMOUNT><CHECKED_ID>%1</CHECKED_ID>")
                      .arg(w[1]);
            if (w.size() > 2)
                text += QStringLiteral("<SEARCHING>%1</SEARCHING>").arg(w[2]);
            s.send(text);
        } else if (w[0] == QLatin1String("send") && w.size() > 1) {
            // "A||B" sends both messages in one write.
            QByteArray bytes;
            for (const QString &m : w.mid(1).join(QLatin1Char(' ')).split(QStringLiteral("||"))) {
                s.log(">>", m);
                bytes += FaxSimSession::frame(m);
            }
            s.sendRaw(bytes);
        } else if (w[0] == QLatin1String("sendraw") && w.size() > 1) {
            const QByteArray bytes = QByteArray::fromHex(w[1].toLatin1());
            s.log(">>", QStringLiteral("raw %1 bytes").arg(bytes.size()));
            s.sendRaw(bytes);
        } else if (w[0] == QLatin1String("flood") && w.size() > 1) {
            const qsizetype total = qsizetype(w[1].toInt()) * 1024 * 1024;
            QByteArray batch;
            qsizetype sent = 0;
            int count = 0;
            while (sent < total) {
                batch.clear();
                while (batch.size() < 64 * 1024) {
                    batch += FaxSimSession::frame(
                        QStringLiteral("<NOISE>%1 of the flood, nothing to read here</NOISE>")
                            .arg(++count));
                }
                if (!s.sendRaw(batch))
                    return;
                sent += batch.size();
            }
            s.log(">>", QStringLiteral("flood sent %1 messages").arg(count));
        } else if (w[0] == QLatin1String("expect") && w.size() > 1) {
            QString reply;
            if (s.nextMessageWithin(&reply, 10000) <= 0)
                return;
            if (reply != w.mid(1).join(QLatin1Char(' ')))
                s.log("!!", QStringLiteral("expected: %1").arg(w.mid(1).join(QLatin1Char(' '))));
        } else if (w[0] == QLatin1String("sleep") && w.size() > 1) {
            QThread::msleep(ulong(w[1].toInt()));
        } else if (w[0] == QLatin1String("close")) {
            s.shutdown();
            return;
        }
    }
    s.log("--", QStringLiteral("commands done"));
}
