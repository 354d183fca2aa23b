// The send-fax service: one SENDFAX upload per connection. The client announces the length of
// the header and the fax together, the server asks for each block with "R", then accepts the
// fax with a task identifier. With --upload-dir the header and the fax are stored there as
// <TASKID>.hdr and <TASKID>.fax.
#include "FaxSimSendQueue.h"
#include "FaxSimUpload.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>

namespace {

constexpr qint64 kHeaderSize = 1024;

std::atomic<int> g_issuedTasks{0};

} // namespace

bool FaxSimReceivePaced(FaxSimSession &session, qint64 length, int bufSize, QByteArray *bytes)
{
    bytes->resize(qsizetype(length));
    qint64 got = 0;
    // One log line for the whole transfer rather than two per block: the block sizes as runs
    // ("1200*1748 576"), so that tests still see how the bytes were cut.
    static const QByteArray r = FaxSimSession::frame(QStringLiteral("R"));
    QStringList runs;
    qint64 runSize = -1;
    int runCount = 0;
    auto endRun = [&] {
        if (runCount > 0)
            runs << (runCount == 1 ? QString::number(runSize)
                                   : QStringLiteral("%1*%2").arg(runSize).arg(runCount));
    };
    bool complete = true;
    while (got < length) {
        const qint64 want = std::min<qint64>(bufSize, length - got);
        if (!session.sendRaw(r) || !session.recvInto(bytes->data() + got, want)) {
            complete = false;
            break;
        }
        got += want;
        if (want != runSize) {
            endRun();
            runSize = want;
            runCount = 0;
        }
        ++runCount;
    }
    endRun();
    bytes->truncate(qsizetype(got));
    session.log("<<",
                QStringLiteral("paced %1 bytes: %2%3")
                    .arg(bytes->size())
                    .arg(runs.join(u' '), complete ? QString() : QStringLiteral(" (cut off)")));
    return complete;
}

void FaxSimStoreUpload(FaxSimSession &session, const QString &name, const QByteArray &bytes)
{
    const QString dir = session.config().uploadDir;
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    // Closed before the log says so: whoever reads the log may read the file next.
    QFile file(QDir(dir).filePath(name));
    const bool stored = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
                        && file.flush();
    file.close();
    if (!stored)
        session.log("!!", QStringLiteral("cannot store %1").arg(file.fileName()));
    else
        session.log("--", QStringLiteral("stored %1 (%2 bytes)").arg(name).arg(bytes.size()));
}

void ServeSendFax(FaxSimSession &session)
{
    QString message;
    while (session.nextMessage(&message)) {
        if (FaxSimSession::tagValue(message, QStringLiteral("ACTION")) != QLatin1String("SENDFAX"))
            continue;
        bool lengthOk = false, headerOk = false, bufOk = false, groupOk = true;
        const qint64 length
            = FaxSimSession::tagValue(message, QStringLiteral("FILELEN")).toLongLong(&lengthOk);
        const int headerSize
            = FaxSimSession::tagValue(message, QStringLiteral("HEADERSIZE")).toInt(&headerOk);
        const int bufSize
            = FaxSimSession::tagValue(message, QStringLiteral("BUFSIZE")).toInt(&bufOk);
        const QString group = FaxSimSession::tagValue(message, QStringLiteral("TASK_GROUP"));
        const long long taskGroup = group.isEmpty() ? 0 : group.toLongLong(&groupOk);
        // A task-group member carries its header alone.
        if (!lengthOk || !headerOk || !bufOk || !groupOk || headerSize != kHeaderSize
            || length < kHeaderSize || length > kFaxSimMaxUpload || bufSize <= 0 || bufSize > 65536
            || (taskGroup != 0 && length != kHeaderSize)) {
            session.send(QStringLiteral("<ERROR>Bad SENDFAX request</ERROR>"));
            continue;
        }
        QByteArray received;
        if (!FaxSimReceivePaced(session, length, bufSize, &received))
            return;
        const int taskId = session.config().firstTaskId + g_issuedTasks++;
        FaxSimTaskAccepted();
        FaxSimStoreUpload(session, QStringLiteral("%1.hdr").arg(taskId), received.left(kHeaderSize));
        FaxSimStoreUpload(session, QStringLiteral("%1.fax").arg(taskId), received.mid(kHeaderSize));
        session.send(QStringLiteral("<FEEDBACK>RECV_OK</FEEDBACK><TASKID>%1</TASKID>").arg(taskId));
        return;
    }
}
