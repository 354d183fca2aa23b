// A 2 MB fax uploaded over loopback through the send-fax connection (login, SENDFAX, one
// 1200-byte block per "R" of the server, RECV_OK), beside the floor of the same paced
// protocol in plain C calls between two threads, and a plain TCP copy of the same bytes. All
// include their connection set-up; the upload also reads and decrypts the fax file and
// starts its threads (the connection's, its receive thread, the simulator's session), which
// the floor does not. The simulator runs in this process. Build without sanitizers:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_sendfax
// and run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N.
#include "client/core/ClientContext.h"
#include "client/session/SendFaxThread.h"
#include "client/store/FaxRecord.h"
#include "common/FileCipher.h"
#include "platform/messages/Messages.h"
#include "tools/faxsim/FaxSimServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr int kFaxSize = 2 * 1024 * 1024;
const QString kAccount = QStringLiteral("alice");
const QString kStored = QString(128, QLatin1Char('a'));

QByteArray faxImage()
{
    QByteArray plain(kFaxSize, '\0');
    uint32_t x = 12345;
    for (char &c : plain) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    plain.replace(0, 4, QByteArray("II*\0", 4));
    return plain;
}

struct Fixture
{
    QTemporaryDir home;
    std::unique_ptr<FaxSimServer> server;
    QString address;
    CFaxRecord record;
    QByteArray plain = faxImage();

    bool setUp()
    {
        if (!home.isValid())
            return false;
        const QString folder = home.path() + QLatin1Char('/');
        ClientContext::Instance().SetProgramFolder(folder);
        ClientContext::Instance().SetCurrentUserName(kAccount);
        QDir().mkpath(folder + QStringLiteral("FaxFiles/alice/Send"));
        QByteArray stored = plain;
        DWORD length = DWORD(stored.size());
        CFileCipher().Encrypt(reinterpret_cast<unsigned char *>(stored.data()),
                              &length,
                              GetFileCipherKey(kAccount));
        QFile file(folder + QStringLiteral("FaxFiles/alice/Send/bench.tif"));
        if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size())
            return false;
        file.close();
        record.m_FileName = QStringLiteral("bench.tif");
        record.m_Phone = QStringLiteral("5551234");
        record.m_DialTotal = 3;

        FaxSimConfig config;
        config.basePort = 0;
        config.verifyString = QStringLiteral("v1");
        config.logPath = QStringLiteral("/dev/null");
        config.accounts.append({kAccount, kStored, 0, QString()});
        server = std::make_unique<FaxSimServer>(config);
        QString error;
        if (!server->start(&error))
            return false;
        address = QStringLiteral("127.0.0.1:%1").arg(server->basePort());
        return true;
    }

    // One whole upload; true when the server accepted the fax.
    bool upload()
    {
        CSendFaxThread t;
        t.m_bAutoDelete = FALSE;
        t.m_strServerAddr = address;
        t.m_strUserName = kAccount;
        t.m_strPassword = kStored;
        t.m_dwOwnerThread = GetCurrentThreadId();
        CFaxRecord r = record;
        t.SetFaxRecord(r);
        if (!t.Start())
            return false;
        MSG msg;
        while (GetMessage(msg, 30000) == 1) {
            if (msg.message == WM_FAX_HEADER && !msg.payload)
                break;
        }
        t.Join(30000);
        return t.GetSendStep() == 3;
    }
};

Fixture &fixture()
{
    static Fixture f;
    static const bool ready = f.setUp();
    if (!ready)
        std::fprintf(stderr, "set-up failed\n");
    return f;
}

void BM_SendFaxUpload(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (!f.upload()) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (kFaxSize + 1024));
}
BENCHMARK(BM_SendFaxUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the paced protocol: the same bytes in 1200-byte blocks, each asked for by the
// 4-byte "R" message, over one loopback connection, between two threads in plain C calls.
void BM_PacedPingPong(benchmark::State &state)
{
    const QByteArray bytes = fixture().plain + QByteArray(1024, 'h');
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(listener, 4) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        state.SkipWithError("listen failed");
        return;
    }
    const qsizetype total = bytes.size();
    // The server's side: "R", then one block, until all arrived.
    std::thread server([&] {
        for (;;) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            std::vector<char> block(1200);
            qsizetype got = 0;
            while (got < total) {
                static const char r[4] = {'R', 0, 0, 0};
                if (::send(fd, r, sizeof r, MSG_NOSIGNAL) != 4)
                    break;
                const qsizetype want = std::min<qsizetype>(1200, total - got);
                qsizetype have = 0;
                while (have < want) {
                    const ssize_t n = ::recv(fd, block.data() + have, size_t(want - have), 0);
                    if (n <= 0)
                        break;
                    have += n;
                }
                if (have < want)
                    break;
                got += have;
            }
            ::close(fd);
        }
    });
    for (auto _ : state) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            state.SkipWithError("connect failed");
            ::close(fd);
            break;
        }
        qsizetype sent = 0;
        char r[4];
        while (sent < total) {
            qsizetype have = 0;
            while (have < 4) {
                const ssize_t n = ::recv(fd, r + have, size_t(4 - have), 0);
                if (n <= 0)
                    break;
                have += n;
            }
            if (have < 4)
                break;
            const qsizetype length = std::min<qsizetype>(1200, total - sent);
            if (::send(fd, bytes.constData() + sent, size_t(length), MSG_NOSIGNAL) != length)
                break;
            sent += length;
        }
        ::close(fd);
    }
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    server.join();
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_PacedPingPong)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the upload does that the floor does not: the stored fax decrypted (RC4 over 2 MB).
void BM_DecryptFaxFile(benchmark::State &state)
{
    Fixture &f = fixture();
    QByteArray stored = f.plain;
    for (auto _ : state) {
        DWORD length = DWORD(stored.size());
        CFileCipher().Decrypt(reinterpret_cast<unsigned char *>(stored.data()),
                              &length,
                              GetFileCipherKey(kAccount));
        benchmark::DoNotOptimize(stored.data());
    }
}
BENCHMARK(BM_DecryptFaxFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick: the same bytes through one loopback TCP connection, no pacing.
void BM_PlainTcpCopy(benchmark::State &state)
{
    const QByteArray bytes = fixture().plain + QByteArray(1024, 'h');
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(listener, 4) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        state.SkipWithError("listen failed");
        return;
    }
    std::atomic<bool> stop{false};
    std::thread receiver([&] {
        std::vector<char> buf(64 * 1024);
        while (!stop) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                return;
            qsizetype got = 0;
            while (got < bytes.size()) {
                const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
                if (n <= 0)
                    break;
                got += n;
            }
            const char ack = 1;
            ::send(fd, &ack, 1, MSG_NOSIGNAL);
            ::close(fd);
        }
    });
    for (auto _ : state) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            state.SkipWithError("connect failed");
            ::close(fd);
            break;
        }
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n
                = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
        char ack = 0;
        ::recv(fd, &ack, 1, 0);
        ::close(fd);
    }
    stop = true;
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
    receiver.join();
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_PlainTcpCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
