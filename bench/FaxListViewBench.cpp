// The fax lists of the client's window at scale: 100,000 records in "Fax.fdb" (half sent by
// alice, half received by her), loaded by the list controller into its row models, beside the
// sqlite3 shell reading the same rows of the same file with the lists' queries. Both sides
// run as whole processes, in turn; the benchmark's time is ours, and the counters give the
// shell's median and the median of the ratios ours/shell, pair by pair. The ratio of the
// processor time (user and system) of the two is given beside it: on a busy machine the
// wall-clock times mostly measure the wait for a processor. "faults" is the median count of
// our run's page faults: the records, their texts and the rows take some 75 MB for 100,000
// faxes, and where a fault is dear (a virtual machine) first touching that memory is most
// of the fill (run with GLIBC_TUNABLES=glibc.malloc.hugetlb=1 to see the difference).
//
//   fill:          the database opened and every list filled, its rows made (a long list
//                  shows its first page at once and reads the rest in slices; the slices
//                  run back to back here, as an idle window runs them);
//   first screen:  from the start of the process until the inbox model holds its first
//                  screen of rows (the point where the window could show it).
//
//   bench_faxlist_view                   the Google Benchmark run ($ORVANE_BENCH_DB: a
//                                        program folder with Fax.fdb made by --make)
//   bench_faxlist_view --make DIR        makes DIR/Fax.fdb with 100,000 records
//   bench_faxlist_view --fill DIR        fills the lists once, prints the rows made
//   bench_faxlist_view --first DIR       prints the milliseconds until the first screen
#include "client/app/view/FaxListClock.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/app/view/FaxListLauncher.h"
#include "client/app/view/FaxListServer.h"
#include "client/app/view/FaxListUi.h"
#include "platform/ui/StringTable.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr int kScreenRows = 50;

// The lists' queries as the shell runs them (the user's three lists).
const char kListsSql[]
    = "SELECT * FROM FAXLIST WHERE SENDER='alice' AND IS_DEL=0 ORDER BY TASK_ID DESC;"
      "SELECT * FROM FAXLIST WHERE RECEIVER='alice' AND IS_DEL=0 ORDER BY DATE_TIME DESC;"
      "SELECT * FROM FAXLIST WHERE (SENDER='alice' AND IS_DEL=1) OR (IS_DEL=1 AND "
      "RECEIVER='alice') ORDER BY DATE_TIME DESC;";

QString BinFolder()
{
    return QStringLiteral(ORVANE_BIN_DIR_LITERAL) + u'/';
}

bool Make(const QString &folder)
{
    const QString path = folder + u"/Fax.fdb"_qs;
    QFile::remove(path);
    if (!QFile::copy(BinFolder() + u"Templates/Fax.fdb"_qs, path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)) {
        sqlite3_close_v2(db);
        return false;
    }
    const char *sql
        = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
          "INSERT INTO FAXLIST (TASK_ID, SERVER_ID, STATUS, PRIORITY, CID, PHONE, PAGE_TOTAL, "
          "PAGE_SENDED, DIAL_TOTAL, DIAL_ALREADY, DATE_TIME, REMARK, ISSUE, FILE_NAME, "
          "RECEIVER, SENDER) SELECT i, 4294967295.0, "
          "CASE WHEN i % 2 = 0 THEN 1 + i % 10 ELSE 11 + i % 5 END, 2, "
          "CASE WHEN i % 2 = 0 THEN '' ELSE 6660000 + i END, "
          "CASE WHEN i % 2 = 0 THEN 5550000 + i ELSE '' END, 1 + i % 7, i % 7, 3, 1, "
          "printf('%04d-%02d-%02d %02d:%02d:00', 2020 + i % 5, 1 + i % 12, 1 + i % 28, i % 24, "
          "i % 60), 'remark ' || i, CASE WHEN i % 20 = 0 THEN 'Busy' ELSE '' END, "
          "printf('2024%013d.fax', i), "
          "CASE WHEN i % 2 = 0 THEN 'bob' ELSE 'alice' END, "
          "CASE WHEN i % 2 = 0 THEN 'alice' ELSE 'bob' END FROM n;";
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return ok;
}

// The window around the lists does nothing here; the first screen is timed off the model.
struct NullUi : IFaxListUi
{
    void ShowSplash(const QString &) override {}
    void HideSplash() override {}
    void ErrorBox(const QString &, const QString &) override {}
    void Exit(int) override {}
    void ShowList(int) override {}
    void SetStatusText(const QString &) override {}
    void Toast(const QString &, int, int, int, int, int) override {}
    void ResetTrayIcon() override {}
    bool SelectFolderById(int) override { return true; }
    void BeginFolderDrag() override {}
    void EndFolderDrag() override {}
    QString FindContactNameByNumber(const QString &) override { return QString(); }
    QString FailReasonText(const QString &issue) override { return issue; }
};
struct NullServer : IFaxListServer
{
    void ReportFaxState(const CFaxRecord &, const QString &) override {}
    void OnStatusPoll() override {}
    void OnResetSlice() override {}
    void OnNextUpload() override {}
    void OnSentFaxWork() override {}
    QString ServerAddress() const override { return QString(); }
};
struct NullLauncher : IFaxListLauncher
{
    void OpenFaxInFrame(CFaxRecord *) override {}
    void EmptyDocument() override {}
    int DocumentPageCount() const override { return 0; }
};
struct NullClock : IFaxListClock
{
    COleDateTime Now() const override { return COleDateTime::GetCurrentTime(); }
    void SetTimer(UINT, int) override {}
    void KillTimer(UINT) override {}
};

// Fills every list; the rows made, and the milliseconds until the inbox's first screen
// (then the rest of the lists is not read).
int Fill(const QString &folder, qint64 *firstScreenMs)
{
    QElapsedTimer timer;
    timer.start();
    LoadAppStrings(BinFolder(), u"Dunmere"_qs, 1033);
    NullUi ui;
    NullServer server;
    NullLauncher launcher;
    NullClock clock;
    CFaxListController::Services s;
    s.ui = &ui;
    s.server = &server;
    s.launcher = &launcher;
    s.clock = &clock;
    CFaxListController controller(s, folder + u'/', BinFolder(), u"alice"_qs, 4);
    controller.SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    CReportModel *inbox = controller.Model(FaxListIds::IDC_LIST_RECV);
    qint64 first = -1;
    QObject::connect(inbox, &QAbstractItemModel::rowsInserted, [&] {
        if (first < 0 && inbox->rowCount() >= kScreenRows)
            first = timer.elapsed();
    });
    if (!controller.OpenDatabase())
        return -1;
    controller.InitialUpdate();
    if (firstScreenMs)
        *firstScreenMs = first;
    else
        for (int id :
             {FaxListIds::IDC_LIST_SEND, FaxListIds::IDC_LIST_RECV, FaxListIds::IDC_LIST_DELT})
            controller.GetFaxList(id);
    int rows = 0;
    for (int id : {FaxListIds::IDC_LIST_SEND, FaxListIds::IDC_LIST_RECV, FaxListIds::IDC_LIST_DELT})
        rows += controller.Model(id)->GetItemCount();
    return rows;
}

// Processor seconds and page faults of the finished child processes so far.
double ChildCpuSeconds(long *faults = nullptr)
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    if (faults)
        *faults = usage.ru_minflt + usage.ru_majflt;
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double RunProcess(const QString &program,
                  const QStringList &arguments,
                  QByteArray *out = nullptr,
                  double *cpu = nullptr,
                  long *faults = nullptr)
{
    long faultsBefore = 0;
    const double cpuBefore = ChildCpuSeconds(&faultsBefore);
    QProcess p;
    if (!out)
        p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    p.start(program, arguments);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    long faultsAfter = 0;
    if (cpu)
        *cpu = ChildCpuSeconds(&faultsAfter) - cpuBefore;
    if (faults)
        *faults = faultsAfter - faultsBefore;
    if (out)
        *out = p.readAllStandardOutput();
    return seconds;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString Database()
{
    const QString given = qEnvironmentVariable("ORVANE_BENCH_DB");
    if (!given.isEmpty())
        return given;
    static QTemporaryDir dir(QDir::currentPath() + u"/faxlist-view-bench-XXXXXX"_qs);
    static const QString folder = Make(dir.path()) ? dir.path() : QString();
    return folder;
}

double Shell(const QString &folder, double *cpu)
{
    return RunProcess(u"sqlite3"_qs,
                      {folder + u"/Fax.fdb"_qs, QString::fromLatin1(kListsSql)},
                      nullptr,
                      cpu);
}

void BM_FillVsShell(benchmark::State &state)
{
    const QString folder = Database();
    if (folder.isEmpty()) {
        state.SkipWithError("no database");
        return;
    }
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> shells, ratios, cpuRatios, faults;
    for (auto _ : state) {
        double cpuA = 0, cpuB = 0;
        long faultsA = 0;
        const double a = RunProcess(self, {u"--fill"_qs, folder}, nullptr, &cpuA, &faultsA);
        const double b = Shell(folder, &cpuB);
        if (a < 0 || b < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(a);
        shells.push_back(b);
        faults.push_back(double(faultsA));
        ratios.push_back(a / b);
        if (cpuB > 0)
            cpuRatios.push_back(cpuA / cpuB);
    }
    state.counters["shell_ms"] = Median(shells) * 1000;
    state.counters["ratio"] = Median(ratios);
    state.counters["cpu_ratio"] = Median(cpuRatios);
    state.counters["faults"] = Median(faults);
}
BENCHMARK(BM_FillVsShell)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstScreen(benchmark::State &state)
{
    const QString folder = Database();
    if (folder.isEmpty()) {
        state.SkipWithError("no database");
        return;
    }
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> firsts;
    for (auto _ : state) {
        QByteArray out;
        if (RunProcess(self, {u"--first"_qs, folder}, &out) < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        const double ms = out.trimmed().toDouble();
        state.SetIterationTime(ms / 1000);
        firsts.push_back(ms);
    }
    state.counters["first_screen_ms"] = Median(firsts);
}
BENCHMARK(BM_FirstScreen)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

bool Flag(int argc, char **argv, const char *flag)
{
    return argc >= 3 && std::strcmp(argv[1], flag) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (Flag(argc, argv, "--make"))
        return Make(folder) ? 0 : 1;
    if (Flag(argc, argv, "--fill")) {
        const int rows = Fill(folder, nullptr);
        std::printf("%d\n", rows);
        return rows >= 0 ? 0 : 1;
    }
    if (Flag(argc, argv, "--first")) {
        qint64 first = -1;
        if (Fill(folder, &first) < 0 || first < 0)
            return 1;
        std::printf("%lld\n", static_cast<long long>(first));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
