// Turning an A4 300 dpi colour page into a fax page (fitted onto 1728 x 2200, black and white,
// G4 at 204 x 196 dpi), beside ImageMagick's convert doing the same steps to the same file in
// the same run (the program that ran is the benchmark's label). Both read the PNG from disk and
// write the TIFF to memory or disk. Run from a release build; compare the medians:
//   bench_faxpage --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//       --benchmark_enable_random_interleaving=true
#include "viewer/core/FaxPage.h"
#include "viewer/core/FaxPageList.h"
#include "viewer/core/PageHost.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sched.h>

namespace {

class CBenchHost : public IPageHost
{
public:
    explicit CBenchHost(QString options)
        : m_options(std::move(options))
    {}
    QString OptionsPath() const override { return m_options; }
    bool IsPrintedContent() const override { return false; }
    void RunConvertOptions() override {}
    void RunRotateOptions() override {}
    void UpdateBalloon(const QString &) override {}
    bool LoggedInUser(QString *) const override { return false; }

private:
    QString m_options;
};

// An A4 page at 300 dpi: a colour gradient, a red heading and lines of dark "words".
QImage A4ColourPage()
{
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QLinearGradient gradient(200, 300, 1200, 1100);
    gradient.setColorAt(0, QColor(30, 90, 200));
    gradient.setColorAt(1, QColor(250, 200, 40));
    painter.fillRect(200, 300, 1000, 800, gradient);
    painter.fillRect(1400, 300, 880, 120, QColor(180, 20, 20));
    for (int line = 0; line < 60; ++line) {
        const int y = 1300 + line * 36;
        for (int x = 200; x < 2280; x += 70 + (line * 13 + x) % 50)
            painter.fillRect(x, y, 40 + (x + line) % 30, 22, QColor(20, 20, 20));
    }
    painter.end();
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    return page;
}

struct Fixture
{
    Fixture()
    {
        folder = dir.path() + QLatin1Char('/');
        A4ColourPage().save(folder + "page.png", "PNG");
        QFile ini(folder + "UserSetting.ini");
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[ImageConvertOptions]\r\nBWNoPrompt=1\r\nRotatePageNoPrompt=1\r\n");
    }
    QTemporaryDir dir;
    QString folder;
};

Fixture &Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_OursToFaxPage(benchmark::State &state)
{
    Fixture &f = Shared();
    CBenchHost host(f.folder + "UserSetting.ini");
    for (auto _ : state) {
        CFaxPageList list(&host);
        list.LoadImgFile(f.folder + "page.png");
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        if (!list.SaveTiff(out, CFaxPageList::QUALITY_FINE))
            state.SkipWithError("SaveTiff failed");
        benchmark::DoNotOptimize(out.data().size());
    }
}
BENCHMARK(BM_OursToFaxPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// ImageMagick's own program: Debian's versioned convert, else ImageMagick 7's magick, else a
// "convert" on PATH that says it is ImageMagick (on some machines it is something else).
QString ImageMagick()
{
    for (const char *name : {"convert-im6.q16", "magick"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        return {};
    QProcess version;
    version.start(convert, {QStringLiteral("-version")});
    if (!version.waitForFinished(10000) || !version.readAllStandardOutput().contains("ImageMagick"))
        return {};
    return convert;
}

// The same steps: fit into 1628 x 2100, onto a white 1728 x 2200 page 50 rows from the top,
// grey, threshold, G4 at 204 x 196.
void BM_ImageMagickToFaxPage(benchmark::State &state)
{
    Fixture &f = Shared();
    const QString convert = ImageMagick();
    if (convert.isEmpty()) {
        state.SkipWithError("ImageMagick not installed (apt-get install imagemagick)");
        return;
    }
    state.SetLabel(convert.toStdString());
    const QStringList args = {f.folder + "page.png",
                              "-resize",
                              "1628x2100",
                              "-background",
                              "white",
                              "-gravity",
                              "north",
                              "-splice",
                              "0x50",
                              "-extent",
                              "1728x2200",
                              "-colorspace",
                              "gray",
                              "-threshold",
                              "80%",
                              "-units",
                              "PixelsPerInch",
                              "-density",
                              "204x196",
                              "-compress",
                              "Group4",
                              f.folder + "convert.tif"};
    // As many threads as the processors this run may use (taskset): more only spin against
    // each other.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int threads = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (threads > 0)
        environment.insert(QStringLiteral("MAGICK_THREAD_LIMIT"), QString::number(threads));
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(convert, args);
        if (!process.waitForFinished(120000) || process.exitCode() != 0)
            state.SkipWithError("convert failed");
    }
}
BENCHMARK(BM_ImageMagickToFaxPage)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
