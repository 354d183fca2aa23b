// Opening a G4 fax of 1, 20 and 100 fine pages in the viewer: the time until its first page is
// drawn at the width of a 900-pixel view, and the time until every page is made and has its
// thumbnail, beside ImageMagick's convert making the same 120 x 120 thumbnails of the same file
// in the same run. Run from a release build; compare the medians:
//   bench_viewer_open --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
#include "viewer/doc/DocHost.h"
#include "viewer/doc/LintrelDoc.h"
#include "viewer/doc/PageGeometry.h"
#include "viewer/doc/ui/ThumbView.h"

#include "viewer/core/FaxPage.h"
#include "viewer/core/PageHost.h"

#include "platform/image/TiffCodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <map>

namespace {

// Stands in for what a page asks of its surroundings: the answers are empty or false and the
// commands do nothing, so a page drawn here gets no options path and no user.
class CBenchPageHost : public IPageHost
{
public:
    QString OptionsPath() const override { return QString(); }
    bool IsPrintedContent() const override { return false; }
    void RunConvertOptions() override {}
    void RunRotateOptions() override {}
    void UpdateBalloon(const QString &) override {}
    bool LoggedInUser(QString *) const override { return false; }
};

// The document's host without a window: nothing to show, nobody logged in.
class CBenchDocHost : public IDocHost
{
public:
    // The folder is handed out as given for both folder queries, so the caller passes it with its
    // closing slash.
    explicit CBenchDocHost(QString folder)
        : m_folder(std::move(folder))
    {}
    QString InstallFolder() const override { return m_folder; }
    QString ProgramFolder() const override { return m_folder; }
    int ViewerMode() const override { return m_mode; }
    void SetViewerMode(int mode) override { m_mode = mode; }
    // Points into this object: the host keeps ownership and must outlive the document that was
    // given it.
    IPageHost *PageHost() override { return &m_pages; }
    HWND MainWindow() const override { return 0; }
    void SetMode(const QString &) override {}
    void SetTitle(const QString &) override {}
    void SetStatusText(int, const QString &) override {}
    void SetPageIndicator(const QString &) override {}
    void CollectRecipients(FAX_HEADER *, QString *) override {}
    UserBlock ReadUserBlock(QString *) override { return UserBlockAbsent; }
    bool PickSignature(const QString &, std::unique_ptr<CxImage> *) override { return false; }
    bool StartClient(const QString &, int) override { return false; }
    void SetPendingClientAction(const QString &) override {}
    bool PostToClient(UINT, WPARAM, LPARAM) override { return false; }
    void EndPrintedContent() override {}

private:
    QString m_folder;
    // The mode is really stored, so a mode set through SetViewerMode reads back from ViewerMode;
    // it starts at 1.
    int m_mode = 1;
    CBenchPageHost m_pages;
};

// A fine fax page: a heading bar and 60 lines of dark "words".
QImage LetterPage(int number)
{
    QImage page(1728, 2200, QImage::Format_Mono);
    // One bit a pixel: index 0 is white and 1 black, so fill(0) clears the page and Qt::color1
    // draws black.
    page.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    page.fill(0);
    QPainter painter(&page);
    painter.fillRect(100, 80, 1528, 90, Qt::color1);
    for (int line = 0; line < 60; ++line) {
        // The last line starts at 260 + 59 * 32 = 2148 and is 14 high, so it ends at 2162, inside
        // the 2200 rows.
        const int y = 260 + line * 32;
        // The page number shifts the start by 0 to 39 pixels, so neighbouring pages differ. A word
        // is 40 to 69 wide and the step 70 to 119, so words never touch; the last can reach at
        // most 1599 + 69 = 1668 of 1728.
        for (int x = 120 + number % 40; x < 1600; x += 70 + (line * 13 + x) % 50)
            painter.fillRect(x, y, 40 + (x + line) % 30, 14, Qt::color1);
    }
    return page;
}

// One G4 file for each page count, made once for the whole run.
QString FaxOf(int pages)
{
    // Static, so the files stay until the process ends and every benchmark that asks for a page
    // count reads the same one.
    static QTemporaryDir folder;
    static std::map<int, QString> made;
    if (const auto it = made.find(pages); it != made.end())
        return it->second;
    std::vector<TiffPage> tiff;
    for (int i = 0; i < pages; ++i)
        tiff.push_back({LetterPage(i), 204, 196, 4});
    QByteArray bytes;
    QString error;
    const QString path = folder.filePath(QStringLiteral("fax%1.tif").arg(pages));
    QFile file(path);
    // Encoding comes first, so a failed encode creates no file, and a short write counts as a
    // failure. The empty path returned then is not put in the map, so a later call tries again.
    if (!TiffEncode(tiff, bytes, error) || !file.open(QIODevice::WriteOnly)
        || file.write(bytes) != bytes.size())
        return QString();
    // Closing writes out what is still buffered before the path goes to a reader, which may be
    // another process.
    file.close();
    return made[pages] = path;
}

// Each iteration builds a new document, so opening the file is timed again and nothing carries
// over from the last one; destroying the document falls inside the timed loop too.
// LoadPendingPages is not called here, unlike in the thumbnail benchmark.
void BM_ViewerFirstPageDrawn(benchmark::State &state)
{
    const QString path = FaxOf(int(state.range(0)));
    QTemporaryDir program;
    // Made outside the loop, before the documents that refer to it, so that it outlives them and
    // its own cost is not timed.
    CBenchDocHost host(program.path() + u'/');
    QImage screen(900, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        CLintrelDoc doc(host);
        if (!doc.OnOpenDocument(path)) {
            state.SkipWithError("open");
            return;
        }
        const float zoom = CPageGeometry::InitialZoom(screen.width(), 17);
        QPainter painter(&screen);
        painter.fillRect(screen.rect(), QColor(0x9C, 0x9C, 0x9C));
        doc.GetCurPage()->Draw(&painter, zoom, 0, 0, screen.width(), screen.height());
        // Ends the painting before the pixels are read.
        painter.end();
        // Makes the pixels count as used, so the compiler cannot drop the drawing as work without
        // a result.
        benchmark::DoNotOptimize(screen.constBits());
    }
}

void BM_ViewerAllThumbnails(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const QString path = FaxOf(pages);
    QTemporaryDir program;
    CBenchDocHost host(program.path() + u'/');
    for (auto _ : state) {
        CLintrelDoc doc(host);
        if (!doc.OnOpenDocument(path)) {
            state.SkipWithError("open");
            return;
        }
        // The largest int as the limit asks for all remaining pages in one call instead of in
        // portions.
        doc.LoadPendingPages(INT_MAX);
        // Checked before the loop below indexes pages up to this count; a fax with fewer pages
        // would also give a time that looks too good.
        if (doc.GetPageCount() != pages) {
            state.SkipWithError("pages");
            return;
        }
        for (int i = 0; i < pages; ++i) {
            // Called on the class, without a view, so the time holds the making of the picture and
            // no widget work.
            const QImage thumb = CThumbView::Thumbnail(*doc.PageList().GetPage(i));
            benchmark::DoNotOptimize(thumb.constBits());
        }
    }
}

// The same thumbnails by ImageMagick, one PNG a page. Its policy caps the pixel cache below 100
// full pages, so the frames go through it 20 at a time.
void BM_ImageMagickThumbnails(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const QString path = FaxOf(pages);
    // This is the program name of an ImageMagick 6 build with 16-bit channels; under another name
    // it is not found, and the benchmark reports an error instead of a time.
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert-im6.q16"));
    if (convert.isEmpty()) {
        state.SkipWithError("convert-im6.q16 (imagemagick) is not installed");
        return;
    }
    QTemporaryDir out;
    constexpr int kFramesPerRun = 20;
    for (auto _ : state) {
        for (int first = 0; first < pages; first += kFramesPerRun) {
            // Both ends are inclusive: 100 pages give 0-19, 20-39 and so on to 80-99, five
            // processes; a single page gives 0-0.
            const int last = std::min(pages, first + kFramesPerRun) - 1;
            QProcess process;
            // The arguments go as a list, with no shell to interpret the brackets. -scene starts
            // the numbering of %d at the first frame of the portion; without it the second process
            // would write over thumb-0.png instead of starting at thumb-20.png. Starting each
            // process is part of the time.
            process.start(convert,
                          {path + QStringLiteral("[%1-%2]").arg(first).arg(last),
                           QStringLiteral("-scene"),
                           QString::number(first),
                           QStringLiteral("-thumbnail"),
                           QStringLiteral("120x120"),
                           out.filePath(QStringLiteral("thumb-%d.png"))});
            // False also when the program could not start or ran past two minutes, so these end
            // the benchmark like a bad exit code.
            if (!process.waitForFinished(120000) || process.exitCode() != 0) {
                const QByteArray why = "convert: " + process.readAllStandardError().left(200);
                state.SkipWithError(why.constData());
                return;
            }
        }
    }
}

BENCHMARK(BM_ViewerFirstPageDrawn)
    ->Arg(1)
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ViewerAllThumbnails)
    ->Arg(1)
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Wall time is essential here: convert works in a child process, whose CPU time is not in this
// process's own count. The viewer's benchmarks use it too, so the rows compare.
BENCHMARK(BM_ImageMagickThumbnails)
    ->Arg(1)
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object, which picks its platform plugin while it is constructed;
    // this way no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
