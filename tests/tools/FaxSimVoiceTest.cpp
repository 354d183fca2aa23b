// The simulator's voice service seen from the wire: after the login the samples of the wave
// come to the UDP port the LOGIN named, in order, in datagrams of the size asked for.
#include "tests/support/FaxSimProcess.h"
#include "tests/support/SimAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Text as the simulator's wire carries it: UTF-16 code units, then a zero unit.
QByteArray Frame(const QString &text)
{
    QByteArray b(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    b.append(2, '\0');
    return b;
}

// Appends the low byte first, whatever the machine's order: 18 becomes 12 00 00 00 in hex.
void PutLe32(QByteArray &b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

TEST(FaxSimVoice, StreamsTheDataChunkToTheAnnouncedPortThenHangsUp)
{
    QByteArray samples;
    // The values run 0 to 255 and start over, so pieces of 1000 bytes begin with 0, 232 and 208. A
    // lost or swapped datagram therefore changes the joined bytes.
    for (int i = 0; i < 2500; ++i)
        samples.append(char(i % 256));
    // A chunk of another kind (odd-sized, so padded) stands before the samples.
    QByteArray wav("RIFF");
    // The overall size is left at 0, so the samples have to be found by walking the chunks.
    PutLe32(wav, 0);
    wav.append("WAVEfmt ");
    PutLe32(wav, 18);
    wav.append(QByteArray::fromHex("01000100112b000022560000020010000000"));
    wav.append("LIST");
    // The size counts the 3 bytes of content but not the padding byte. A reader has to step over 4
    // bytes to land on "data".
    PutLe32(wav, 3);
    // The explicit length keeps the zero byte, which a plain C string would drop.
    wav.append("abc\0", 4);
    wav.append("data");
    PutLe32(wav, quint32(samples.size()));
    wav.append(samples);
    TempFolder dir;
    ASSERT_TRUE(dir.write(u"w.wav"_qs, wav));

    // Bound before the login, so that the port can be named there and the first datagram finds it
    // open.
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t n = sizeof a;
    ::getsockname(udp, reinterpret_cast<sockaddr *>(&a), &n);
    const int udpPort = ntohs(a.sin_port);

    FaxSimProcess sim;
    ASSERT_TRUE(sim.start({u"--verify"_qs,
                           u"v123"_qs,
                           u"--account"_qs,
                           u"alice:"_qs + kStored,
                           u"--voice-wave"_qs,
                           dir.file(u"w.wav"_qs),
                           u"--voice-datagram"_qs,
                           u"1000"_qs,
                           u"--voice-pace-ms"_qs,
                           u"1"_qs,
                           u"--voice-close"_qs}));
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in s{};
    s.sin_family = AF_INET;
    // The voice service is at the base port plus 2.
    s.sin_port = htons(uint16_t(sim.basePort() + 2));
    s.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(tcp, reinterpret_cast<sockaddr *>(&s), sizeof s), 0);
    const QByteArray login
        = Frame(u"<ACTION>LOGIN</ACTION><USERNAME>alice</USERNAME><PASSWORD>%1</PASSWORD>"
                "<UDP_PORT>%2</UDP_PORT><SERVICE>ORVANE_VOICE</SERVICE>"_qs.arg(kAnswer)
                    .arg(udpPort));
    ::send(tcp, login.constData(), size_t(login.size()), MSG_NOSIGNAL);

    std::vector<int> sizes;
    QByteArray got;
    while (got.size() < samples.size()) {
        pollfd p{udp, POLLIN, 0};
        ASSERT_GT(::poll(&p, 1, 10000), 0) << "after " << got.size() << " bytes";
        char buf[4096];
        const ssize_t r = ::recv(udp, buf, sizeof buf, 0);
        ASSERT_GT(r, 0);
        // One recv takes one datagram, and the buffer is larger than the 1000 bytes asked for, so
        // r is the size as sent.
        sizes.push_back(int(r));
        got.append(buf, r);
    }
    EXPECT_EQ(got, samples);
    // 2500 bytes in steps of 1000 leave a shorter last datagram of 500.
    EXPECT_EQ(sizes, (std::vector<int>{1000, 1000, 500}));
    EXPECT_TRUE(sim.waitForLog(u"voice: stream ended, 2500 bytes in 3 datagrams"_qs));

    // Greeting and verdict, then the end of the connection.
    QByteArray rest;
    for (;;) {
        pollfd p{tcp, POLLIN, 0};
        // If the simulator kept the connection open, this wait would run out and fail the test.
        ASSERT_GT(::poll(&p, 1, 10000), 0);
        char buf[4096];
        const ssize_t r = ::recv(tcp, buf, sizeof buf, 0);
        if (r <= 0)
            break;
        rest.append(buf, r);
    }
    // The end mark is cut off because OK stands inside a longer message.
    EXPECT_TRUE(rest.contains(Frame(u"OK"_qs).chopped(2)));
    ::close(tcp);
    ::close(udp);
}
