// The simulator seen from the wire, with a client written here from scratch.
#include "tests/support/FaxSimProcess.h"
#include "tests/support/SimAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A blocking TCP client for one simulator port. A message is UTF-16 text ended by a zero code
// unit; send() adds that end and read() strips it, while sendRaw() passes bytes through unframed.
// Bytes that arrive beyond the message returned wait in m_buf for the next read().
class Peer
{
public:
    // A failed connect is only recorded, so a test has to check connected() where the difference
    // matters.
    explicit Peer(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    }
    ~Peer() { ::close(m_fd); }
    bool connected() const { return m_connected; }

    void sendRaw(const QByteArray &b)
    {
        ::send(m_fd, b.constData(), size_t(b.size()), MSG_NOSIGNAL);
    }
    void send(const QString &text)
    {
        // The code units go out in the machine's byte order: on a little-endian one "R" becomes 52
        // 00, then 00 00 as the end.
        QByteArray b(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        b.append(2, '\0');
        sendRaw(b);
    }
    // The next framed message, or a null string after timeoutMs.
    QString read(int timeoutMs = 5000)
    {
        for (;;) {
            // Steps by whole code units, so that the high byte of one character and the low byte
            // of the next are not taken for the end. In 41 00 00 00 the zeros at 1 and 2 do not
            // count; the match is at i = 2, which gives one character and removes four bytes.
            for (qsizetype i = 0; i + 1 < m_buf.size(); i += 2) {
                if (m_buf[i] == 0 && m_buf[i + 1] == 0) {
                    const QString s(reinterpret_cast<const QChar *>(m_buf.constData()), i / 2);
                    m_buf.remove(0, i + 2);
                    // An empty message must come back empty but not null, as null stands for no
                    // message.
                    return s.isNull() ? QString(u""_qs) : s;
                }
            }
            pollfd p{m_fd, POLLIN, 0};
            // The timeout starts anew at each wait, so a message that comes in pieces may take
            // longer in all.
            if (::poll(&p, 1, timeoutMs) <= 0)
                return QString();
            char tmp[4096];
            const ssize_t n = ::recv(m_fd, tmp, sizeof tmp, 0);
            // A closed connection gives null just as a timeout does; a partial message stays in
            // m_buf.
            if (n <= 0)
                return QString();
            m_buf.append(tmp, n);
        }
    }
    void login(const QString &user, const QString &password, const QString &service)
    {
        QString m
            = QStringLiteral("<ACTION>LOGIN</ACTION><USERNAME>%1</USERNAME><PASSWORD>%2</PASSWORD>")
                  .arg(user, password);
        // With no service given the element is left out altogether, not sent empty.
        if (!service.isEmpty())
            m += QStringLiteral("<SERVICE>%1</SERVICE>").arg(service);
        send(m);
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    // Received bytes not yet returned: part of a message, or several.
    QByteArray m_buf;
};

// The 3 and 801 after the hash come back as PERMISSION and EXT_NUM in the verdict of a good login.
// The verify text has to stay "v123", since kAnswer is the answer to that challenge.
QStringList baseOptions()
{
    return {u"--verify"_qs, u"v123"_qs, u"--account"_qs, u"alice:"_qs + kStored + u":3:801"_qs};
}

} // namespace

TEST(FaxSim, LoginPortGreetsAndJudgesLogins)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(baseOptions()));
    struct Case
    {
        QString user;
        QString password;
        QString service;
        bool ok;
    };
    // In order: the right login, the same name in capitals (names ignore case), a wrong answer, an
    // unknown name, and a right answer spoilt by a SERVICE element.
    const Case cases[] = {
        {u"alice"_qs, kAnswer, QString(), true},
        {u"ALICE"_qs, kAnswer, QString(), true},
        {u"alice"_qs, QString(32, QLatin1Char('0')), QString(), false},
        {u"bob"_qs, kAnswer, QString(), false},
        // The login port's dialog sends no SERVICE element.
        {u"alice"_qs, kAnswer, u"ORVANE_LOGIN"_qs, false},
    };
    // Each case opens its own connection, so one verdict cannot affect the next, and the greeting
    // is checked every time.
    for (const Case &c : cases) {
        Peer peer(sim.basePort());
        ASSERT_TRUE(peer.connected());
        EXPECT_EQ(peer.read(),
                  u"<SERVICE_NAME>ORVANE_LOGIN</SERVICE_NAME><SERVER_ID>1A2B3C4D</SERVER_ID>"
                  "<VERIFY_STRING>v123</VERIFY_STRING><SWVER>ver 2.0.1</SWVER>"_qs);
        peer.login(c.user, c.password, c.service);
        const QString verdict = peer.read();
        if (c.ok)
            EXPECT_EQ(
                verdict,
                u"<ACTION>LOGIN</ACTION><LOGIN_STATE>OK</LOGIN_STATE><PERMISSION>3</PERMISSION>"
                "<EXT_NUM>801</EXT_NUM><BIND></BIND>"_qs);
        else
            EXPECT_EQ(verdict, u"<ACTION>LOGIN</ACTION><LOGIN_STATE>DENY</LOGIN_STATE>"_qs);
    }
}

TEST(FaxSim, ServicePortsNameThemselvesAndKeepAlive)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(baseOptions() + QStringList{u"--ping-ms"_qs, u"100"_qs}));
    // Each service listens at a fixed offset from the base port, so ORVANE_CMD is at the base port
    // plus 6.
    const struct
    {
        int offset;
        const char16_t *service;
    } ports[] = {{1, u"ORVANE_SEND_FAX"},
                 {4, u"ORVANE_RECV_FAX"},
                 {5, u"ORVANE_ADMIN"},
                 {6, u"ORVANE_CMD"}};
    for (const auto &p : ports) {
        Peer peer(sim.basePort() + p.offset);
        ASSERT_TRUE(peer.connected());
        const QString service = QString::fromUtf16(p.service);
        EXPECT_TRUE(peer.read().startsWith(u"<SERVICE_NAME>"_qs + service + u"</SERVICE_NAME>"_qs));
        // Here the login names its service, unlike a login on the base port, which is refused if
        // it does.
        peer.login(u"alice"_qs, kAnswer, service);
        EXPECT_TRUE(peer.read().contains(u"<LOGIN_STATE>OK</LOGIN_STATE>"_qs));
        peer.send(u"<PING>"_qs);
        EXPECT_EQ(peer.read(), u"<PING>"_qs);
    }
    // The loop ends with ORVANE_CMD, so this log line belongs to the last ping sent.
    EXPECT_TRUE(sim.waitForLog(u"ORVANE_CMD << <PING>"_qs));
}

TEST(FaxSim, OverriddenServiceNameAndSilentServer)
{
    {
        // The block ends the first peer and simulator objects before the silent simulator is
        // started.
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(baseOptions() + QStringList{u"--service-name"_qs, u"ORVANE_UNI"_qs}));
        Peer peer(sim.basePort() + 6);
        EXPECT_TRUE(peer.read().startsWith(u"<SERVICE_NAME>ORVANE_UNI</SERVICE_NAME>"_qs));
    }
    FaxSimProcess silent;
    ASSERT_TRUE(silent.start(baseOptions() + QStringList{u"--silent"_qs}));
    Peer peer(silent.basePort() + 6);
    // Without this check a failed connection would pass too, since read() then also gives null.
    ASSERT_TRUE(peer.connected());
    EXPECT_TRUE(peer.read(300).isNull());
}

TEST(FaxSim, ScriptRunsAfterLogin)
{
    TempFolder dir;
    // The steps mirror the client's calls below. The expected text is only the start of the
    // message sent, which also has a NAME; waitr pairs with "R" and recvraw 4 with the four raw
    // bytes. The hex of sendraw is 41 00, 42 00, 00 00: "A", "B" and the end of the message, which
    // read() returns as "AB".
    ASSERT_TRUE(dir.write(u"script.txt"_qs,
                          "[ORVANE_CMD]\n"
                          "expect <ACTION>UP_FILE</ACTION>\n"
                          "send <ACTION>UP_FILE</ACTION><FEEDBACK>OK</FEEDBACK>\n"
                          "waitr\n"
                          "recvraw 4\n"
                          "sendraw 410042000000\n"
                          "close\n"));
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(baseOptions() + QStringList{u"--script"_qs, dir.file(u"script.txt"_qs)}));
    Peer peer(sim.basePort() + 6);
    // The greeting here and the verdict after the login must be taken off first, or the reads
    // below would return them instead of the script's answers.
    peer.read();
    peer.login(u"alice"_qs, kAnswer, u"ORVANE_CMD"_qs);
    peer.read();
    peer.send(u"<ACTION>UP_FILE</ACTION><NAME>x</NAME>"_qs);
    EXPECT_EQ(peer.read(), u"<ACTION>UP_FILE</ACTION><FEEDBACK>OK</FEEDBACK>"_qs);
    peer.send(u"R"_qs);
    // These bytes go without an end mark; the script knows their length from its own count.
    peer.sendRaw(QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(peer.read(), u"AB"_qs);
    EXPECT_TRUE(sim.waitForLog(u"<< raw 4 bytes"_qs));
    EXPECT_TRUE(sim.waitForLog(u"ORVANE_CMD -- closed"_qs, 2000)); // closed by the script
}

TEST(FaxSim, RejectsBadOptions)
{
    FaxSimProcess sim;
    // The account text has no colon and so no hash part; start() must report the failure.
    EXPECT_FALSE(sim.start({u"--account"_qs, u"nopassword"_qs}));
}

TEST(FaxSim, HelpPrintsItsOptionsAndStartsNothing)
{
    QProcess help;
    // Run directly, not through FaxSimProcess, because the program is to print and exit, not to
    // serve.
    help.start(BuildBinFolder() + u"orvane-faxsim"_qs, {u"--help"_qs});
    ASSERT_TRUE(help.waitForFinished(30000));
    EXPECT_EQ(help.exitCode(), 0);
    const QString out = QString::fromUtf8(help.readAllStandardOutput());
    EXPECT_TRUE(out.contains(u"--recv-commands FILE"_qs)) << out.toStdString();
    // The usage only: no server came up.
    EXPECT_TRUE(out.startsWith(u"Usage:"_qs)) << out.toStdString();
    // With the multiline option ^ and $ match at each line, so only a whole line such as
    // "LISTENING 5000" counts; the word within the help text would not.
    EXPECT_FALSE(QRegularExpression(u"^LISTENING \\d+$"_qs, QRegularExpression::MultilineOption)
                     .match(out)
                     .hasMatch());
}

TEST(FaxSim, AnswersDiscoveryProbesForAnyOrItsOwnId)
{
    // Two UDP sockets of this test: the prober and the reply port it listens on.
    auto udp = [](int port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        return fd;
    };
    auto portOf = [](int fd) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        return int(ntohs(a.sin_port));
    };
    // Port 0 lets the kernel choose. This socket stays open for the whole test, as the answers
    // come to its port and not to the prober's.
    const int replies = udp(0);
    const int prober = udp(0);
    // Bound only to learn a free port number, then closed so that the simulator can take that
    // port.
    const int probeFree = udp(0);
    const int probePort = portOf(probeFree);
    ::close(probeFree);

    FaxSimProcess sim;
    ASSERT_TRUE(
        sim.start(baseOptions()
                  + QStringList{u"--server-id"_qs,
                                u"00A1B2C3"_qs,
                                u"--server-name"_qs,
                                u"Front Desk"_qs,
                                u"--discovery"_qs,
                                QStringLiteral("%1:%2").arg(probePort).arg(portOf(replies))}));
    // Sends one probe and returns the datagram that reaches the reply port, or an empty array if
    // none comes within waitMs.
    auto probe = [&](const QByteArray &text, int waitMs = 5000) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(probePort));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(prober,
                 text.constData(),
                 size_t(text.size()),
                 0,
                 reinterpret_cast<sockaddr *>(&a),
                 sizeof a);
        pollfd p{replies, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return QByteArray();
        char buf[512];
        const ssize_t n = ::recv(replies, buf, sizeof buf, 0);
        // A failed recv gives -1, which is raised to 0 so that the array is built empty.
        return QByteArray(buf, int(qMax<ssize_t>(n, 0)));
    };
    const QByteArray answer("Orvane Server (NAME: Front Desk  ID: 00A1B2C3)");
    EXPECT_EQ(probe("Orvane/Pelto where are you?(ID:ANY)"), answer);
    EXPECT_EQ(probe("Orvane/Pelto where are you?(ID:00A1B2C3)"), answer);
    // Whoever is not asked for stays silent.
    EXPECT_EQ(probe("Orvane/Pelto where are you?(ID:FFFF0000)", 200), QByteArray());
    // Text that is no probe gets no answer either. The wait is short because silence uses up all
    // of it.
    EXPECT_EQ(probe("hello", 200), QByteArray());
    ::close(replies);
    ::close(prober);
}

TEST(FaxSim, TheSendQueueHoldsNoPlaceholderRow)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(baseOptions()));
    Peer peer(sim.basePort() + 6);
    peer.read();
    peer.login(u"alice"_qs, kAnswer, u"ORVANE_CMD"_qs);
    // Taking the verdict here also leaves the queue's answer as the next message to read.
    ASSERT_TRUE(peer.read().contains(u"<LOGIN_STATE>OK</LOGIN_STATE>"_qs));
    // The send queue's question: every task is over once uploaded, so there is none.
    peer.send(u"<ACTION>GET_SEND_FAX_STATUS</ACTION><TASK_ID_LIST>all in queue</TASK_ID_LIST>"_qs);
    const QString answer = peer.read();
    // The count itself must be 0: a row standing for "nothing queued" would make it 1.
    EXPECT_TRUE(answer.contains(u"<AMOUNT>0</AMOUNT>"_qs)) << answer.toStdString();
}
