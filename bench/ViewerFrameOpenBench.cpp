// A G4 fax of 1, 20 and 100 fine pages opened in the viewer's own window (offscreen): the time
// from the open until the page view's paint of the first page is on the screen, and until every
// page is made and every thumbnail drawn. At the end it prints the ratios a user feels: the
// first paint of 100 pages over 1 page (flat when the rest waits for the first paint), and the
// time per page of all thumbnails at 100 pages over 20 (1 when the work grows linearly with the
// pages).
// Run from a release build:
//   bench_viewer_frame_open --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "viewer/frame/ui/FrameUiHost.h"
#include "viewer/frame/ui/MainFrame.h"

#include "viewer/doc/LintrelDoc.h"
#include "viewer/doc/ui/LintrelView.h"
#include "viewer/doc/ui/ThumbView.h"

#include "viewer/core/LintrelApp.h"

#include "platform/image/TiffCodec.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A fine fax page: a heading bar and 60 lines of dark "words".
QImage LetterPage(int number)
{
    QImage page(1728, 2200, QImage::Format_Mono);
    page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    page.fill(0);
    QPainter painter(&page);
    painter.fillRect(100, 80, 1528, 90, Qt::color1);
    for (int line = 0; line < 60; ++line) {
        const int y = 260 + line * 32;
        for (int x = 120 + number % 40; x < 1600; x += 70 + (line * 13 + x) % 50)
            painter.fillRect(x, y, 40 + (x + line) % 30, 14, Qt::color1);
    }
    return page;
}

QTemporaryDir &Folder()
{
    static QTemporaryDir folder;
    return folder;
}

QString FaxOf(int pages)
{
    static std::map<int, QString> made;
    if (const auto it = made.find(pages); it != made.end())
        return it->second;
    std::vector<TiffPage> tiff;
    for (int i = 0; i < pages; ++i)
        tiff.push_back({LetterPage(i), 204, 196, 4});
    QByteArray bytes;
    QString error;
    const QString path = Folder().filePath(QStringLiteral("fax%1.tif").arg(pages));
    QFile file(path);
    if (!TiffEncode(tiff, bytes, error) || !file.open(QIODevice::WriteOnly)
        || file.write(bytes) != bytes.size())
        return QString();
    file.close();
    return made[pages] = path;
}

// Turns the event loop until `done`, for at most a minute.
template<typename Done>
bool Spin(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The viewer as main() starts it, over an install folder of the build's tables and pictures.
struct Viewer
{
    Viewer()
    {
        install.setAutoRemove(true);
        for (const char *name : {"strings", "Templates", "res"})
            QFile::link(QStringLiteral(ORVANE_BIN_DIR_LITERAL "/") + QLatin1String(name),
                        install.filePath(QLatin1String(name)));
        host = std::make_unique<CFrameUiHost>(install.path() + u'/', home.path() + u'/');
        app = std::make_unique<CLintrelApp>(*host,
                                            install.path() + u'/',
                                            home.path() + u'/',
                                            QString());
        ok = app->InitInstance() && host->Frame();
        if (ok) {
            host->Frame()->show();
            // By name: the two classes have no meta-object of their own.
            view = dynamic_cast<CLintrelView *>(
                host->Frame()->findChild<QWidget *>(QStringLiteral("LintrelView")));
            thumbs = dynamic_cast<CThumbView *>(
                host->Frame()->findChild<QWidget *>(QStringLiteral("ThumbView")));
            ok = view && thumbs && Spin([this] { return view->viewport()->isVisible(); });
        }
    }
    ~Viewer()
    {
        host->DestroyFrame();
        app->ExitInstance();
    }

    QTemporaryDir install;
    QTemporaryDir home;
    std::unique_ptr<CFrameUiHost> host;
    std::unique_ptr<CLintrelApp> app;
    CLintrelView *view = nullptr;
    CThumbView *thumbs = nullptr;
    bool ok = false;
};

Viewer &TheViewer()
{
    // Left to the end of the process: its window must not outlive the application object.
    static Viewer *viewer = new Viewer;
    return *viewer;
}

// Takes the time on `clock` once a paint of the page view has gone to the screen: in a call
// queued from the paint, which runs right after the window's repaint is flushed. The turn of the
// event loop that runs it goes on to what the window does once its first page is shown (the
// next pages, the thumbnails' pictures): the time is taken in the call, not when the turn ends.
// Installed after the window's own filter, this one sees the paint first, and its call comes
// before the window's.
class PaintWatch : public QObject
{
public:
    const QElapsedTimer *clock = nullptr;
    qint64 paintedNs = -1;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (paintedNs < 0 && clock)
                        paintedNs = clock->nsecsElapsed();
                },
                Qt::QueuedConnection);
        return false;
    }
};

std::map<std::string, std::vector<double>> g_seconds;

bool AllShown(Viewer &viewer, int pages)
{
    return viewer.host->Frame()->Doc().GetPageCount() == pages && viewer.thumbs->count() == pages
           && viewer.thumbs->PendingThumbnails() == 0;
}

void BM_FrameFirstPagePainted(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const QString path = FaxOf(pages);
    Viewer &viewer = TheViewer();
    if (!viewer.ok || path.isEmpty()) {
        state.SkipWithError("viewer");
        return;
    }
    PaintWatch watch;
    viewer.view->viewport()->installEventFilter(&watch);

    double total = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        watch.clock = &clock;
        watch.paintedNs = -1;
        clock.start();
        if (!viewer.host->Frame()->OpenDocument(path)
            || !Spin([&] { return watch.paintedNs >= 0; })) {
            state.SkipWithError("open");
            break;
        }
        watch.clock = nullptr;
        const double seconds = double(watch.paintedNs) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        // The next open starts from a one-page fax, so that it does not count closing this
        // one: the viewer opens one fax in its life.
        Spin([&] { return AllShown(viewer, pages); });
        viewer.host->Frame()->OpenDocument(FaxOf(1));
        Spin([&] { return AllShown(viewer, 1); });
    }
    viewer.view->viewport()->removeEventFilter(&watch);
    if (state.iterations() > 0)
        g_seconds["first" + std::to_string(pages)].push_back(total / double(state.iterations()));
}

void BM_FrameAllThumbnails(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const QString path = FaxOf(pages);
    Viewer &viewer = TheViewer();
    if (!viewer.ok || path.isEmpty()) {
        state.SkipWithError("viewer");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        if (!viewer.host->Frame()->OpenDocument(path)
            || !Spin([&] { return AllShown(viewer, pages); })) {
            state.SkipWithError("open");
            break;
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (state.iterations() > 0)
        g_seconds["all" + std::to_string(pages)].push_back(total / double(state.iterations()));
}

// A set number of opens: each one also waits, untimed, for the whole fax, which would make a
// run that counts only the timed part last minutes.
BENCHMARK(BM_FrameFirstPagePainted)
    ->Arg(1)
    ->Arg(20)
    ->Arg(100)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_FrameAllThumbnails)
    ->Arg(1)
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double first1 = Median(g_seconds["first1"]);
    const double first100 = Median(g_seconds["first100"]);
    const double all20 = Median(g_seconds["all20"]);
    const double all100 = Median(g_seconds["all100"]);
    if (first1 > 0 && first100 > 0)
        std::printf("first page painted, 100 pages / 1 page: %.2f\n", first100 / first1);
    if (all20 > 0 && all100 > 0)
        std::printf("all thumbnails per page, 100 pages / 20 pages: %.2f\n",
                    (all100 / 100) / (all20 / 20));
    std::fflush(stdout);
    return 0;
}
