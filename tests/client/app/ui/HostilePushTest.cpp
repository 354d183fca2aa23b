// The main window while a hostile server pushes whatever it likes down the receive connection:
// random tags, caller IDs, line recordings, announcements, faxes and status reports with random
// headers, and stray bytes that break the framing. The window must keep answering.

#include "client/app/ui/MainFrame.h"

#include "client/core/ClientContext.h"
#include "client/session/LoginThread.h"
#include "client/session/RecvFaxThread.h"
#include "client/store/FaxRecord.h"
#include "platform/audio/FileWaveOut.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "tests/client/app/ui/MainFrameFixture.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using dunmere::CMainFrame;

namespace {

QByteArray Frame(const QString &message)
{
    QByteArray bytes(reinterpret_cast<const char *>(message.utf16()), message.size() * 2);
    bytes.append(2, '\0');
    return bytes;
}

int Listener(int port, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int PortOf(int fd)
{
    sockaddr_in a = {};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    return ntohs(a.sin_port);
}

// A receive-fax service that lets any login in and then pushes random tag soup, on every
// connection, until it is stopped. Its voice service (two ports below) takes no connection:
// its queue is full, so a connect there is never answered.
class TagSoupServer
{
public:
    explicit TagSoupServer(unsigned seed)
        : m_rng(seed)
    {
        for (int attempt = 0; attempt < 50 && m_listen < 0; ++attempt) {
            const int silent = Listener(0, 0);
            const int recv = silent >= 0 ? Listener(PortOf(silent) + 2, 5) : -1;
            if (recv < 0) {
                ::close(silent);
                continue;
            }
            // The one connection a queue of length 0 holds: later ones get no answer.
            m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a = {};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(uint16_t(PortOf(silent)));
            ::connect(m_filler, reinterpret_cast<sockaddr *>(&a), sizeof a);
            m_silent = silent;
            m_listen = recv;
        }
    }
    ~TagSoupServer()
    {
        Stop();
        for (int fd : {m_listen, m_silent, m_filler}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    bool IsValid() const { return m_listen >= 0; }
    // The address the client logs in to: its receive port (3005 + offset) is this service's,
    // its voice port (3003 + offset) the silent one.
    QString Address() const { return u"127.0.0.1:"_qs + QString::number(PortOf(m_listen) - 4); }
    int Logins() const { return m_logins; }
    qint64 Pushed() const { return m_pushed; }

    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void Run()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            Serve(fd);
            ::close(fd);
        }
    }

    bool Send(int fd, const QByteArray &bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size() && !m_stop) {
            Drain(fd);
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const ssize_t n = ::send(fd,
                                     bytes.constData() + sent,
                                     size_t(bytes.size() - sent),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0 && errno != EAGAIN)
                return false;
            if (n > 0)
                sent += n;
        }
        return !m_stop;
    }
    // What the client says is read and forgotten, so that it never waits on a full buffer.
    void Drain(int fd)
    {
        char scratch[4096];
        while (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
        }
    }
    // Waits for a client message that holds the text; false when the client went.
    bool Await(int fd, const QByteArray &utf16)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (!m_stop && clock.elapsed() < 5000) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            got.append(chunk, n);
            if (got.contains(utf16))
                return true;
        }
        return false;
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    QString Text(int maxLength)
    {
        static const QString alphabet
            = u"0123456789abcdefXYZ <>/@.:;&\\'\"\u00e9\u4e2d\u202e\r\n\t"_qs;
        QString s;
        const int length = Pick(maxLength + 1);
        for (int i = 0; i < length; ++i)
            s += alphabet[Pick(int(alphabet.size()))];
        return s;
    }
    QString Number() { return QString::number(Pick(3) == 0 ? -Pick(100000) : Pick(100000)); }
    QByteArray Header()
    {
        if (Pick(4) == 0) {
            QByteArray noise(1024, '\0');
            for (char &c : noise)
                c = char(Pick(256));
            return noise;
        }
        CFaxRecord r;
        const QString receivers[] = {u"ann"_qs, u"public"_qs, Text(8)};
        r.m_Receiver = receivers[Pick(3)];
        r.m_TaskId = Pick(5000);
        r.m_ServerId = Pick(3) ? 0x1A2B3C4D : Pick(1 << 30);
        r.m_Status = Pick(20) - 2;
        r.m_Cid = Text(12);
        r.m_Sender = Text(12);
        r.m_Phone = Pick(2) ? QString() : Text(8);
        r.m_IsDel = Pick(5) == 0;
        r.m_PageTotal = Pick(100);
        r.m_DialTotal = Pick(10);
        FAX_HEADER h;
        r.ToHeader(&h);
        return QByteArray(reinterpret_cast<const char *>(h.bytes), 1024);
    }
    QByteArray Soup()
    {
        switch (Pick(12)) {
        case 0:
            return Frame(u"<CID>%1</CID><LINE>%2</LINE>"_qs.arg(Text(20), Number()));
        case 1:
        case 2:
            return Frame(u"<PHONE_REC>%1</PHONE_REC>"_qs.arg(Text(30)));
        case 3:
            return Frame(u"<NEWFAX_AMOUNT>0</NEWFAX_AMOUNT><CHECKED_ID>%1</CHECKED_ID>"
                         "<SEARCHING>%2</SEARCHING>"_qs.arg(Number(), Number()));
        case 4: {
            // A fax of random header and body, sent without waiting for the client's "R".
            const int body = Pick(4000);
            QByteArray bytes = Frame(u"<NEWFAX_AMOUNT>%1</NEWFAX_AMOUNT><CHECKED_ID>%2</CHECKED_ID>"
                                     "<FILELEN>%3</FILELEN><HEADERSIZE>1024</HEADERSIZE>"
                                     "<BUFSIZE>%4</BUFSIZE>"_qs.arg(Pick(5) + 1)
                                         .arg(Pick(5000))
                                         .arg(1024 + body)
                                         .arg(1024 + Pick(4096)));
            bytes += Header();
            bytes += QByteArray(body, char(Pick(256)));
            return bytes;
        }
        case 5:
            return Frame(u"<FAX_STATUS>SEND</FAX_STATUS><HEADERSIZE>1024</HEADERSIZE>"_qs)
                   + Header();
        case 6:
            return Frame(u"<NEW_IP>%1</NEW_IP>"_qs.arg(Address()));
        case 7:
            return Frame(u"<LIVE_UPDATE>1</LIVE_UPDATE>"_qs);
        case 8:
            return Frame(Text(40));
        case 9:
            return Frame(u"<%1>%2</%1>"_qs.arg(Text(10), Text(30)));
        case 10:
            return Frame(u"<PING>"_qs);
        default:
            return Frame(u"<FAX_STATUS>%1</FAX_STATUS><CID>%2</CID><PHONE_REC>%3</PHONE_REC>"_qs
                             .arg(Text(6), Text(6), Text(6)));
        }
    }

    void Serve(int fd)
    {
        const QString greeting
            = u"<SERVICE_NAME>ORVANE_RECV_FAX</SERVICE_NAME>"
              "<SERVER_ID>1A2B3C4D</SERVER_ID><VERIFY_STRING>v1</VERIFY_STRING>"_qs;
        const auto utf16 = [](const char16_t *text) {
            const QString s = QString::fromUtf16(text);
            return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
        };
        if (!Send(fd, Frame(greeting)) || !Await(fd, utf16(u"LOGIN")))
            return;
        if (!Send(fd,
                  Frame(u"<ACTION>LOGIN</ACTION><LOGIN_STATE>OK</LOGIN_STATE>"
                        "<PERMISSION>7</PERMISSION><EXT_NUM>801</EXT_NUM>"_qs))
            || !Await(fd, utf16(u"RECVFAX")))
            return;
        ++m_logins;
        for (int n = 1; !m_stop; ++n) {
            // Now and then one stray byte: the framing breaks, the client drops the
            // connection and logs in again.
            if (!Send(fd, n % 100 == 0 ? QByteArray(1, char(Pick(256))) : Soup()))
                return;
            ++m_pushed;
        }
    }

    std::mt19937 m_rng;
    int m_listen = -1;
    int m_silent = -1;
    int m_filler = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_logins{0};
    std::atomic<qint64> m_pushed{0};
    std::thread m_thread;
};

// The main receive connection as the client makes it, reconnecting at once after a loss.
class SoupRecvThread : public CRecvFaxThread
{
public:
    SoupRecvThread(const QString &address, HWND owner)
    {
        m_strServerAddr = address;
        m_strUserName = u"ann"_qs;
        m_strPassword = QString(128, QLatin1Char('a'));
        m_hOwnerWnd = owner;
        m_timings.connectMs = 3000;
        m_timings.reconnectBaseMs = 50;
        m_timings.reconnectSpreadMs = 1;
    }
    ~SoupRecvThread() override
    {
        if (IsRunning()) {
            PostThreadMessage(WM_QUIT, 0, 0);
            Join(10000);
        }
    }
};

TEST(HostilePush, TagSoupLeavesTheWindowAnswering)
{
    TestApplication();
    TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    UseTestHome(folder);
    LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    ASSERT_TRUE(PrepareMainFrame(folder));
    ClientContext::Instance().SetProgramFolder(folder.path());
    QuietFrameServices quiet;
    CMainFrame::Services services = quiet.Services();
    // A device that always opens: each listen-in goes on to its connect.
    services.listenInWaveOut = [] { return std::make_unique<CFileWaveOut>(); };
    CMainFrame frame(folder.path(), BuildBinFolder(), 1117, services);
    ASSERT_TRUE(frame.Create());
    frame.Show(1);

    // Every box runs a loop of its own for a while, as a modal box does while it is read.
    int depth = 0;
    int deepest = 0;
    int boxes = 0;
    SetMessageBoxHandler([&](HWND, const QString &, const QString &, UINT) {
        ++boxes;
        deepest = std::max(deepest, ++depth);
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
        --depth;
        return IDOK;
    });

    TagSoupServer server(20261213);
    ASSERT_TRUE(server.IsValid());
    server.Start();
    const int offset = CLoginThread::PortOffset();
    {
        SoupRecvThread thread(server.Address(), frame.GetSafeHwnd());
        CRecvFaxThread::SetMainThread(&thread);
        ASSERT_TRUE(thread.Start());
        ASSERT_TRUE(ProcessEventsUntil([&] { return server.Logins() > 0; }));

        // How long the window leaves a timer of its own waiting while the soup comes in.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        sinceTick.start();
        tick.start(5);
        ProcessEventsUntil([] { return false; }, 6000);
        tick.stop();
        server.Stop();
        std::printf("tag soup: %lld messages, %d logins, %d boxes (deepest %d), longest wait "
                    "of the window's timer %lld ms\n",
                    static_cast<long long>(server.Pushed()),
                    server.Logins(),
                    boxes,
                    deepest,
                    static_cast<long long>(longestGap));
        thread.PostThreadMessage(WM_QUIT, 0, 0);
        thread.Join(10000);
        CRecvFaxThread::SetMainThread(nullptr);
        EXPECT_GT(server.Logins(), 1);
        EXPECT_LE(deepest, 1);
        // A bound for a loaded machine; the figure above is what to watch.
        EXPECT_LT(longestGap, 1000);
    }
    SetMessageBoxHandler({});
    CLoginThread::SetPortOffset(offset);
}

} // namespace
