// The fax printer's rendering of a 10-page text PDF into the fax TIFF, as the backend does it
// (Ghostscript rasterises to grey pages at 204 x 196 dpi, the renderer makes each a fax page as
// soon as Ghostscript has finished it and writes the G4 file), beside Ghostscript's own fax
// device alone on the same file in the same run. The goal is at most 1.5 times Ghostscript's
// time. Run from a release build on cores of their own, the three interleaved so that a change
// of the machine's load falls on all of them; compare the medians:
//   taskset -c 4-7 bench_render --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//       --benchmark_enable_random_interleaving=true
#include "printing/renderer/Renderer.h"
#include "printing/renderer/backend/FaxBackend.h"

#include "platform/kernel/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QTemporaryDir *g_folder = nullptr;

QString File(const char *name)
{
    return g_folder->filePath(QLatin1String(name));
}

bool RunGs(const QStringList &arguments)
{
    QProcess gs;
    gs.start(QStringLiteral("gs"), arguments);
    return gs.waitForFinished(120000) && gs.exitStatus() == QProcess::NormalExit
           && gs.exitCode() == 0;
}

// Ten A4 pages of 60 lines of Courier each.
bool MakeTextPdf()
{
    QByteArray ps = "%!PS\n/Courier findfont 10 scalefont setfont\n";
    for (int page = 0; page < 10; ++page) {
        for (int line = 0; line < 60; ++line)
            ps += "72 " + QByteArray::number(770 - 11 * line) + " moveto (Page "
                  + QByteArray::number(page + 1) + ", line " + QByteArray::number(line + 1)
                  + ": a line of text that runs across most of the width of the page) show\n";
        ps += "showpage\n";
    }
    QFile file(File("text.ps"));
    if (!file.open(QIODevice::WriteOnly) || file.write(ps) != ps.size())
        return false;
    file.close();
    return RunGs({QStringLiteral("-q"),
                  QStringLiteral("-dSAFER"),
                  QStringLiteral("-dBATCH"),
                  QStringLiteral("-dNOPAUSE"),
                  QStringLiteral("-sPAPERSIZE=a4"),
                  QStringLiteral("-dFIXEDMEDIA"),
                  QStringLiteral("-sDEVICE=pdfwrite"),
                  QStringLiteral("-sOutputFile=") + File("text.pdf"),
                  File("text.ps")});
}

void BM_GhostscriptFaxDevice(benchmark::State &state)
{
    for (auto _ : state) {
        if (!RunGs({QStringLiteral("-q"),
                    QStringLiteral("-dSAFER"),
                    QStringLiteral("-dBATCH"),
                    QStringLiteral("-dNOPAUSE"),
                    QStringLiteral("-sDEVICE=tiffg4"),
                    QStringLiteral("-r204x196"),
                    QStringLiteral("-sOutputFile=") + File("gs.tif"),
                    File("text.pdf")})) {
            state.SkipWithError("gs failed");
            return;
        }
    }
}
BENCHMARK(BM_GhostscriptFaxDevice)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ghostscript's part of the fax printer's work alone: the grey pages.
void BM_GhostscriptGreyPages(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir pages(g_folder->filePath(QStringLiteral("grey-XXXXXX")));
        if (!RunGs(FaxBackend::GhostscriptArguments(File("text.pdf"), pages.path()))) {
            state.SkipWithError("gs failed");
            return;
        }
    }
}
BENCHMARK(BM_GhostscriptGreyPages)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FaxPrinterRender(benchmark::State &state)
{
    CRenderer::Services services;
    services.UserName = [] { return QStringLiteral("bench"); };
    services.DataFolder = [](const QString &) { return g_folder->path(); };
    for (auto _ : state) {
        QTemporaryDir pages(g_folder->filePath(QStringLiteral("job-XXXXXX")));
        ChildProcess gs;
        if (!gs.Start(QStringLiteral("gs"),
                      FaxBackend::GhostscriptArguments(File("text.pdf"), pages.path()),
                      SW_HIDE)) {
            state.SkipWithError("gs failed");
            return;
        }
        // As the backend does it: each page made a fax page while Ghostscript draws the next.
        CRenderer renderer(services);
        const intptr_t document = renderer.CreateDocument(1);
        int added = 0;
        const auto take = [&](const QString &page) { added += renderer.AddPage(document, page); };
        if (FaxBackend::TakePagesAsWritten(gs, pages.path(), 120000, take) != WAIT_OBJECT_0
            || gs.ExitCode() != 0) {
            state.SkipWithError("gs failed");
            return;
        }
        if (added != 10 || renderer.CloseDocument(document, File("ours.tif")) != 1) {
            state.SkipWithError("render failed");
            return;
        }
    }
}
BENCHMARK(BM_FaxPrinterRender)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty()) {
        std::fprintf(stderr, "gs is not installed\n");
        return 1;
    }
    QTemporaryDir folder;
    g_folder = &folder;
    if (!folder.isValid() || !MakeTextPdf()) {
        std::fprintf(stderr, "no test PDF\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
