// A flood on the receive connection, then three faxes, through the receive thread as the client
// wires it (its reports go to a window whose thread runs the Qt event loop): how long the
// simulator took to send the flood, and how long after its end the third fax was reported.
// The flood is noise the client reads and ignores; the faxes wait behind it in the socket. The
// delay should stay within the flood's own send time (the ratio). The simulator runs in this
// process. Build without sanitizers to measure:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && ninja -C build-rel bench_recv_flood
#include "client/core/ClientContext.h"
#include "client/session/RecvFaxThread.h"
#include "platform/messages/MessageWindow.h"
#include "tools/faxsim/FaxSimServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kStored = QString(128, QLatin1Char('a'));

// The client's window as far as the receive thread sees it: it takes the reports and counts
// the faxes.
class FaxWindow : public CMessageWindow
{
public:
    FaxWindow() { CreateHandle(false, nullptr); }
    ~FaxWindow() override { DestroyHandle(); }
    int faxes = 0;
    int lastFaxMs = -1; // the time of day of the last fax, in ms

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        if (msg.message == WM_RECV_THREAD_MSG && msg.wParam == RECV_EVENT_FAX) {
            ++faxes;
            lastFaxMs = QTime::currentTime().msecsSinceStartOfDay();
        }
        return 0;
    }
};

// The time of day (ms) of the first line of the simulator's log holding text; -1 if none.
int LoggedAt(const QByteArray &log, const char *text)
{
    const qsizetype at = log.indexOf(text);
    if (at < 0)
        return -1;
    const qsizetype line = log.lastIndexOf('\n', at) + 1;
    const QTime time = QTime::fromString(QString::fromLatin1(log.mid(line, 12)),
                                         QStringLiteral("HH:mm:ss.zzz"));
    return time.isValid() ? time.msecsSinceStartOfDay() : -1;
}

void BM_FaxesAfterAFlood(benchmark::State &state)
{
    const int megabytes = int(state.range(0));
    double floodMs = 0;
    double afterMs = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        const QString folder = home.path() + QLatin1Char('/');
        QFile::copy(QStringLiteral(ORVANE_BIN_DIR_LITERAL "/Templates/Fax.fdb"),
                    folder + QStringLiteral("Fax.fdb"));
        QFile::setPermissions(folder + QStringLiteral("Fax.fdb"),
                              QFile::ReadOwner | QFile::WriteOwner);
        ClientContext::Instance().SetProgramFolder(folder);
        QFile commands(folder + QStringLiteral("commands.txt"));
        commands.open(QIODevice::WriteOnly);
        commands.write(QStringLiteral("flood %1\nfax 1 alice 1000\nfax 2 alice 2000\n"
                                      "fax 3 alice 3000\n")
                           .arg(megabytes)
                           .toUtf8());
        commands.close();

        FaxSimConfig config;
        config.basePort = 0;
        config.verifyString = QStringLiteral("v1");
        config.logPath = folder + QStringLiteral("sim.log");
        config.accounts.append({QStringLiteral("alice"), kStored, 0, QString()});
        config.recvCommandsPath = commands.fileName();
        auto server = std::make_unique<FaxSimServer>(config);
        QString error;
        if (!server->start(&error)) {
            state.SkipWithError("simulator did not start");
            break;
        }

        FaxWindow window;
        {
            CRecvFaxThread thread;
            thread.m_strUserName = QStringLiteral("alice");
            thread.m_strPassword = kStored;
            thread.m_strServerAddr = QStringLiteral("127.0.0.1:%1").arg(server->basePort());
            thread.m_hOwnerWnd = window.GetSafeHwnd();
            thread.Start();
            QElapsedTimer bound;
            bound.start();
            while (window.faxes < 3 && bound.elapsed() < 300000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            thread.Stop(10000);
        }
        server.reset();
        QFile logFile(config.logPath);
        logFile.open(QIODevice::ReadOnly);
        const QByteArray log = logFile.readAll();
        const int start = LoggedAt(log, "last recv");
        const int end = LoggedAt(log, "flood sent");
        if (window.faxes < 3 || start < 0 || end < 0) {
            state.SkipWithError("the faxes did not all come");
            break;
        }
        floodMs += end - start;
        afterMs += window.lastFaxMs - end;
    }
    const double runs = double(state.iterations());
    state.counters["flood_ms"] = floodMs / runs;
    state.counters["faxes_after_ms"] = afterMs / runs;
    state.counters["ratio"] = floodMs > 0 ? afterMs / floodMs : 0;
}
BENCHMARK(BM_FaxesAfterAFlood)
    ->Arg(0)
    ->Arg(4)
    ->Arg(16)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
