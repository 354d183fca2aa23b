/*
 * Checks the finder of utilities/finder against real UDP sockets on the loopback interface, and
 * the text it makes of a single datagram. Two of the socket tests let Run() block in a second
 * thread, wait until m_onListening reports, send datagrams, and then call Stop() and join. The
 * third calls Run() directly, because a taken port makes it return. Output arrives through a
 * callback into a buffer under a mutex, which the tests poll. The last tests need neither socket
 * nor thread: they call AnnouncementLine on raw bytes and compare the whole line.
 */
#include "utilities/finder/ServerFinder.h"

#include "platform/ui/StringTable.h"

#include "tests/support/GuiTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A UDP port that was free a moment ago.
uint16_t freeUdpPort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    // The bind above asked for port 0, so the kernel picked a port; getsockname reads it back. The
    // socket is closed again so that the finder can bind the same number.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A picture of the console text, black on white as a terminal shows it, to look at.
void saveConsolePicture(const QByteArray &text, const QString &name)
{
    // Fonts and their metrics need a running GUI application.
    TestApplication();
    const QStringList lines = QString::fromLocal8Bit(text).remove(u'\r').split(u'\n');
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString &line : lines)
        width = qMax(width, metrics.horizontalAdvance(line));
    // The 16 extra pixels are a margin of 8 on each side, matching the offsets used when drawing.
    QImage image(width + 16, int(lines.size()) * metrics.height() + 16, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    // drawText takes the baseline, not the top of the line, hence the added ascent.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(8, 8 + i * metrics.height() + metrics.ascent(), lines[i]);
    painter.end();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void sendTo(uint16_t port, const QByteArray &payload)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::sendto(fd,
             payload.constData(),
             size_t(payload.size()),
             0,
             reinterpret_cast<sockaddr *>(&a),
             sizeof a);
    ::close(fd);
}

// Owns a finder whose callbacks write into the fixture. The members they use are declared after
// the finder, so they are built later and destroyed earlier: the callbacks may run only while a
// test is running, and a thread in Run() must be joined before the test ends.
class ServerFinderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadAppStrings(QStringLiteral(ORVANE_RESOURCES_DIR "/"), QStringLiteral("Skelvin"), 1033);
    }

    // Returns a copy made under the lock, since the finder's thread may be appending meanwhile.
    QByteArray output()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_output;
    }
    // Polls for up to five seconds. The search is repeated after the loop, so text that arrived
    // right at the deadline still counts.
    bool waitForOutput(const QByteArray &text)
    {
        QElapsedTimer t;
        t.start();
        while (!output().contains(text) && t.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return output().contains(text);
    }

    CServerFinder finder{[this](const QByteArray &text) {
                             std::lock_guard<std::mutex> g(m_lock);
                             m_output += text;
                         },
                         [this] { ++keyWaits; }};
    std::atomic<int> keyWaits{0};

private:
    std::mutex m_lock;
    QByteArray m_output;
};

TEST_F(ServerFinderTest, PrintsEachAnnouncementWithItsSender)
{
    const uint16_t port = freeUdpPort();
    finder.SetPort(port);
    // A datagram sent before the port is bound would be lost, so sending waits for this flag. The
    // hook is set before the thread starts.
    std::atomic<bool> listening{false};
    finder.m_onListening = [&] { listening = true; };
    int result = -1;
    std::thread run([&] { result = finder.Run(); });
    QElapsedTimer t;
    t.start();
    while (!listening && t.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(listening);

    sendTo(port, "NAME: Fax1 ID: 0000ABCD");
    EXPECT_TRUE(waitForOutput("NAME: Fax1 ID: 0000ABCD from 127.0.0.1\r\n"));
    // The explicit length keeps the zero byte in the payload; the printed text ends at it, leaving
    // "AB".
    sendTo(port, QByteArray("AB\0CD", 5));
    EXPECT_TRUE(waitForOutput("\r\nAB from 127.0.0.1\r\n"));
    sendTo(port, QByteArray(300, 'x'));
    EXPECT_TRUE(waitForOutput(QByteArray(255, 'x') + " from 127.0.0.1\r\n"));
    // The wait above would also match the end of a longer run of x, so this proves that the 300
    // bytes were cut to 255.
    EXPECT_FALSE(output().contains(QByteArray(256, 'x')));

    finder.Stop();
    run.join();
    // The join comes first because result is a plain int written by the other thread.
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(output().startsWith("====== Orvane Server Finder V3.0 ======\r\n"
                                    "NOTICE: If there is a firewall alert, please unblock this "
                                    "program to accept connection.\r\n"
                                    "Start capturing broadcast packages from server ....\r\n"));
    EXPECT_EQ(keyWaits, 0);
    saveConsolePicture(output(), QStringLiteral("Skelvin"));
}

TEST_F(ServerFinderTest, PortInUseTellsSoAndWaitsForAKey)
{
    // The first copy: a socket on the port, without address reuse.
    const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(holder, reinterpret_cast<sockaddr *>(&a), &len);
    finder.SetPort(ntohs(a.sin_port));

    // Can run in the test's own thread: with the port taken, Run() returns 1 after the key wait
    // instead of listening.
    EXPECT_EQ(finder.Run(), 1);
    ::close(holder);
    EXPECT_TRUE(output().endsWith(
        "ERROR: The listenning port is in use. Only one instance of this program can be opened at "
        "a time.\r\nPress any key to exit ...\r\n"));
    EXPECT_FALSE(output().contains("Start capturing"));
    EXPECT_EQ(keyWaits, 1);
}

TEST_F(ServerFinderTest, FloodIsCountedNotPrinted)
{
    const uint16_t port = freeUdpPort();
    finder.SetPort(port);
    std::atomic<bool> listening{false};
    finder.m_onListening = [&] { listening = true; };
    std::thread run([&] { finder.Run(); });
    QElapsedTimer t;
    t.start();
    while (!listening && t.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(listening);

    constexpr int sent = 300;
    for (int i = 0; i < sent; ++i)
        sendTo(port, "flood " + QByteArray::number(i));
    // The count comes once the second of the flood is over, without a further datagram.
    EXPECT_TRUE(waitForOutput("announcements not shown"));
    finder.Stop();
    run.join();

    const QByteArray text = output();
    const qsizetype printed = text.count(" from 127.0.0.1\r\n");
    EXPECT_GE(printed, CServerFinder::MaxLinesPerSecond);
    // The burst may spread over several seconds, each with its own allowance. At the 20 lines
    // named in the message, seven such seconds print 140, still below 150.
    EXPECT_LT(printed, sent / 2);
    // The kernel may drop some datagrams of a burst itself: the count covers only those read.
    qsizetype dropped = 0;
    // Splitting at the newline leaves the carriage return on each line, so the expected ending
    // includes it.
    for (const QByteArray &line : text.split('\n')) {
        if (line.contains("announcements not shown")) {
            EXPECT_TRUE(line.endsWith(": more than 20 arrived in one second.\r")) << line.data();
            // The count is the number before the first space; counts of several seconds add up.
            dropped += line.left(line.indexOf(' ')).toInt();
        }
    }
    EXPECT_GT(dropped, 0);
    EXPECT_LE(printed + dropped, sent);
}

TEST(AnnouncementLineTest, ControlBytesAreEscaped)
{
    // The C1 literal is split because a hex escape takes in every hex digit that follows: "31"
    // would become part of \x9B. In the cut case, E5 90 are the first two bytes of the three-byte
    // character E5 90 8D that passes unchanged above.
    const struct
    {
        QByteArray payload;
        QByteArray shown;
    } cases[] = {
        {"\x1b]0;owned\x07\x1b[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
        {"Fax1\rFAKE from 10.0.0.9\n", "Fax1\\x0DFAKE from 10.0.0.9\\x0A"},
        {"back\\x41", "back\\\\x41"}, // a backslash cannot forge an escape
        {"caf\xC3\xA9 \xE5\x90\x8D", "caf\xC3\xA9 \xE5\x90\x8D"}, // printable UTF-8 stays
        {"\xC2\x9B"
         "31m",
         "\\xC2\\x9B31m"}, // C1 control (CSI)
        {"\xE2\x80\xAE"
         "gpj.exe",
         "\\xE2\\x80\\xAEgpj.exe"},                            // direction override
        {"\xC0\xAF\xFF\xE5\x90", "\\xC0\\xAF\\xFF\\xE5\\x90"}, // overlong, invalid, cut
        {"\x7f", "\\x7F"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AnnouncementLine(c.payload.constData(), size_t(c.payload.size()), 0x0100007F),
                  c.shown + " from 127.0.0.1\r\n")
            << c.payload.toHex().constData();
    }
}

TEST(AnnouncementLineTest, SenderAddressInNetworkOrder)
{
    EXPECT_EQ(AnnouncementLine("ABC", 3, inet_addr("192.168.1.20")),
              QByteArray("ABC from 192.168.1.20\r\n"));
    // An empty payload still gives a line, with nothing before " from".
    EXPECT_EQ(AnnouncementLine("", 0, inet_addr("10.0.0.1")), QByteArray(" from 10.0.0.1\r\n"));
}

} // namespace
