// The client program's start with a long fax store: the scripted client (the program's own
// main.cpp with the scripted-run hooks, build/scripted/Dunmere) started as a user starts it,
// logging in by itself to the simulator (in this process), over a store of 100,000 faxes of
// the account: 50,000 in My Outbox and 50,000 in My Inbox. With "unsubmitted" 10,000 of the
// outbox's were never submitted, so that the login's re-queue has work (their files are
// missing, so each upload fails on the server's side of the client); without, none is. The
// time is from the start of the process to the first paint of a fax list with rows; the
// counters give the event loop's longest stall in the seconds after it
// (ORVANE_WATCH_START_MS) and when it came, the CPU time the process spent up to the paint
// and after it until the watch ended, and when after the paint the process settled (the end
// of its last 100 ms with more than 10 ms of CPU). With "pushed" the simulator pushes new
// faxes on the receive connection of the login, so that they arrive while the lists still
// load. Build without sanitizers (with the tools, which the release build leaves out) and
// run each start as one repetition:
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON
//   ninja -C build-rel bench_client_start Dunmere-scripted orvane-demo-login
//   taskset -c 4,5 build-rel/bench/bench_client_start --benchmark_repetitions=5
#include "tools/faxsim/FaxSimServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

namespace {

constexpr int kSent = 40000;
constexpr int kUnsubmitted = 10000;
constexpr int kReceived = 50000;
constexpr int kWatchMs = 6000;
// The faxes pushed at login: above every task of the store, new ones at each start.
constexpr int kFirstPushedTask = 200001;
const QString kAccount = QStringLiteral("bench");
// The stored form of the password "demo", as the client sends it.
constexpr char16_t kStoredDemo[]
    = u"fe01ce2a7fbac8fafaed7c982a04e2298797f4405706c2b65ba8dd5e4ee599d2471497b0948f4443ebd504"
      u"bf19c576b47cd840548bea04ab7f84d04476a4ffda";

qint64 MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

QString BinFolder()
{
    return QStringLiteral(ORVANE_BIN_DIR_LITERAL "/");
}

// The account's faxes, newest last, written as the client stores them.
bool FillStore(const QString &path, bool withUnsubmitted)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO FAXLIST (TASK_ID, SERVER_ID, STATUS, PRIORITY, CID, PHONE, "
                       "PAGE_TOTAL, PAGE_SENDED, DIAL_TOTAL, DIAL_ALREADY, DATE_TIME, "
                       "DATE_TIME_PLAN, REMARK, ISSUE, FILE_NAME, RECEIVER, SENDER, IS_DEL) "
                       "VALUES (?,3232235777,?,2,'','5550101',2,0,3,0,?,NULL,'','',?,?,?,0)",
                       -1,
                       &st,
                       nullptr);
    const QByteArray account = kAccount.toUtf8();
    const QDateTime base(QDate(2025, 1, 1), QTime(8, 0));
    bool ok = st != nullptr;
    for (int n = 0; ok && n < kSent + kUnsubmitted + kReceived; ++n) {
        const bool received = n % 2 == 1;
        const bool unsubmitted = withUnsubmitted && !received && n % 10 == 0;
        const QByteArray date
            = base.addSecs(qint64(n) * 60).toString(u"yyyy-MM-dd HH:mm:ss").toUtf8();
        const QByteArray file = QStringLiteral("%1.fax").arg(n).toUtf8();
        sqlite3_bind_int(st, 1, unsubmitted ? 0 : n + 1);
        sqlite3_bind_int(st, 2, received ? 11 + n % 4 / 2 : unsubmitted ? 3 : 2);
        sqlite3_bind_text(st, 3, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, file.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, received ? account.constData() : "Harbour", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, received ? "Harbour" : account.constData(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

struct Setup
{
    explicit Setup(bool withUnsubmitted)
        : unsubmitted(withUnsubmitted)
    {}
    const bool unsubmitted;
    QTemporaryDir home, runtime;
    std::unique_ptr<FaxSimServer> server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString error;

    bool run()
    {
        if (!home.isValid() || !runtime.isValid())
            return fail("no temporary folders");
        for (const char *name : {"strings", "Templates", "res", "sound", "tools"}) {
            if (!QFile::link(BinFolder() + QLatin1String(name),
                             home.path() + QLatin1Char('/') + QLatin1String(name)))
                return fail("program folder not linked");
        }
        QDir().mkpath(runtime.path() + u"/run"_qs);
        QFile::setPermissions(runtime.path() + u"/run"_qs,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(u"ORVANE_HOME"_qs, home.path());
        env.insert(u"XDG_CONFIG_HOME"_qs, runtime.path() + u"/config"_qs);
        env.insert(u"XDG_RUNTIME_DIR"_qs, runtime.path() + u"/run"_qs);
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        env.insert(u"ORVANE_WATCH_START_MS"_qs, QString::number(kWatchMs));

        FaxSimConfig config;
        config.basePort = 0;
        config.logPath = u"/dev/null"_qs;
        config.recvCommandsPath = PushCommands();
        config.accounts.append({kAccount, QString::fromUtf16(kStoredDemo), 7, u"801"_qs});
        server = std::make_unique<FaxSimServer>(config);
        QString why;
        if (!server->start(&why))
            return fail("simulator: " + why.toStdString());
        QProcess login;
        login.setProcessEnvironment(env);
        login.start(BinFolder() + u"orvane-demo-login"_qs,
                    {home.path(), u"127.0.0.1:%1"_qs.arg(server->basePort()), kAccount, u"demo"_qs});
        if (!login.waitForFinished(30000) || login.exitCode() != 0)
            return fail("orvane-demo-login failed");
        const QString store = home.path() + u"/Fax.fdb"_qs;
        if (!QFile::exists(store) && !QFile::copy(BinFolder() + u"Templates/Fax.fdb"_qs, store))
            return fail("no fax store");
        QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
        if (!FillStore(store, unsubmitted))
            return fail("store not filled");
        return true;
    }
    QString PushCommands() const { return runtime.path() + u"/push.txt"_qs; }
    // What the receive service pushes at the next login: `count` new faxes, shortly after the
    // client asked for them.
    bool SetPushed(int count)
    {
        QFile file(PushCommands());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QByteArray commands = "sleep 200\n";
        for (int n = 0; n < count; ++n)
            commands += QByteArray("fax ") + QByteArray::number(nextTask++) + ' '
                        + kAccount.toUtf8() + " 4096 5550199\n";
        return file.write(commands) == commands.size();
    }
    int nextTask = kFirstPushedTask;

    bool fail(const std::string &why)
    {
        error = QString::fromStdString(why);
        return false;
    }
};

Setup &setup(bool withUnsubmitted)
{
    static Setup with(true), without(false);
    Setup &s = withUnsubmitted ? with : without;
    static bool tried[2] = {false, false};
    if (!std::exchange(tried[withUnsubmitted], true) && !s.run())
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(s.error));
    return s;
}

// The number after `word` on the first line of `out` that starts with it; -1 for none.
double NumberAfter(const QByteArray &out, const QByteArray &word, int index = 0)
{
    for (const QByteArray &line : out.split('\n')) {
        if (!line.startsWith(word + ' '))
            continue;
        const QList<QByteArray> parts = line.mid(word.size() + 1).split(' ');
        return index < parts.size() ? parts[index].toDouble() : -1;
    }
    return -1;
}

void BM_ClientStartLongStore(benchmark::State &state)
{
    Setup &s = setup(state.range(1) != 0);
    if (!s.error.isEmpty()) {
        state.SkipWithError(qPrintable(s.error));
        return;
    }
    const int pushed = int(state.range(0));
    for (auto _ : state) {
        if (!s.SetPushed(pushed)) {
            state.SkipWithError("no push commands");
            break;
        }
        QProcess client;
        client.setProcessEnvironment(s.env);
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const qint64 started = MonotonicNs();
        client.start(QStringLiteral(ORVANE_SCRIPTED_DIR_LITERAL "/Dunmere"), QStringList());
        if (!client.waitForFinished(kWatchMs + 60000)) {
            client.kill();
            client.waitForFinished();
            state.SkipWithError("the client did not end");
            break;
        }
        const QByteArray out = client.readAllStandardOutput();
        const double painted = NumberAfter(out, "PAINTED");
        const double stall = NumberAfter(out, "STALL");
        if (painted < 0 || stall < 0) {
            state.SkipWithError("no paint or no stall report");
            break;
        }
        state.SetIterationTime((painted - double(started)) / 1e9);
        state.counters["stall_ms"] = stall;
        state.counters["stall_at_ms"] = NumberAfter(out, "STALL", 1);
        state.counters["cpu_to_paint_ms"] = NumberAfter(out, "CPU", 0);
        state.counters["cpu_after_paint_ms"] = NumberAfter(out, "CPU", 1);
        state.counters["settled_after_paint_ms"] = NumberAfter(out, "CPU", 2);
    }
}
// Arguments: the faxes pushed at login; whether the outbox holds unsubmitted faxes.
BENCHMARK(BM_ClientStartLongStore)
    ->ArgNames({"pushed", "unsubmitted"})
    ->Args({0, 1})
    ->Args({3, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
