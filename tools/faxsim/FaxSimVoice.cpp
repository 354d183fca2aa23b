// The voice service: after the login, the line's audio goes to the UDP port that the LOGIN
// named, on the address the client connected from, as bare 16-bit PCM datagrams. The simulator
// streams a file's samples once; then it holds the connection (the line is quiet) or closes
// it (the server gave the line up).
#include "FaxSimSession.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

quint32 le32(const QByteArray &b, qsizetype at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
           | quint32(uchar(b[at + 3])) << 24;
}

// The samples of a WAVE file (its "data" chunk), or the whole file when it is not one.
QByteArray samplesOf(const QByteArray &file)
{
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return file;
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const quint32 size = le32(file, at + 4);
        if (file.mid(at, 4) == "data")
            return file.mid(at + 8, qsizetype(qMin<qint64>(size, file.size() - at - 8)));
        at += 8 + qsizetype(size) + (size & 1);
    }
    return {};
}

} // namespace

void ServeVoice(FaxSimSession &session)
{
    const FaxSimConfig &config = session.config();
    const int port
        = FaxSimSession::tagValue(session.loginMessage(), QStringLiteral("UDP_PORT")).toInt();
    QByteArray samples;
    if (!config.voiceWave.isEmpty()) {
        QFile f(config.voiceWave);
        if (f.open(QIODevice::ReadOnly))
            samples = samplesOf(f.readAll());
        else
            session.log("!!", QStringLiteral("cannot read %1").arg(config.voiceWave));
    }
    if (port <= 0 || port > 65535) {
        session.log("!!", QStringLiteral("no UDP_PORT in the login"));
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    const int step = config.voiceDatagram;
    const int paceMs = config.voicePaceMs >= 0 ? config.voicePaceMs : step * 1000 / 22050;
    session.log("--", QStringLiteral("voice: %1 bytes to UDP %2").arg(samples.size()).arg(port));
    qsizetype sent = 0;
    int datagrams = 0;
    while (sent < samples.size() && !session.stopping()) {
        const qsizetype n = qMin<qsizetype>(step, samples.size() - sent);
        if (::sendto(fd,
                     samples.constData() + sent,
                     size_t(n),
                     MSG_NOSIGNAL,
                     reinterpret_cast<sockaddr *>(&to),
                     sizeof to)
            != n)
            break;
        sent += n;
        ++datagrams;
        if (paceMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
    }
    ::close(fd);
    session.log("--",
                QStringLiteral("voice: stream ended, %1 bytes in %2 datagrams")
                    .arg(sent)
                    .arg(datagrams));
    if (config.voiceClose)
        session.shutdown();
}
