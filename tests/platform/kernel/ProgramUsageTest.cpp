// Every program of the installation answers "--help" as Linux programs do: its usage on
// standard output, status 0, and nothing started. The run has no display, so a program that
// made its application object would fail, and the program, settings and runtime folders are
// empty ones, so a program that wrote a log or took a lock would leave a file there.

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

namespace {

TEST(ProgramUsage, EveryProgramPrintsItsUsageForHelpAndStartsNothing)
{
    const struct
    {
        const char *program;
        const char *usage;
    } programs[] = {
        {"Dunmere", "Usage: Dunmere "},
        {"Lintrel", "Usage: Lintrel "},
        {"Pemrith", "Usage: Pemrith "},
        {"Kelmark", "Usage: Kelmark "},
        {"Kelmark64", "Usage: Kelmark "},
        {"Tavrek64", "Usage: Tavrek64 "},
        {"Hollit", "Usage: Hollit "},
        {"Skelvin", "Usage: Skelvin"},
    };
    for (const auto &p : programs) {
        TempFolder home, config, runtime;
        ASSERT_TRUE(home.isValid() && config.isValid() && runtime.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        env.insert(u"ORVANE_HOME"_qs, home.path());
        env.insert(u"XDG_CONFIG_HOME"_qs, config.path());
        env.insert(u"XDG_RUNTIME_DIR"_qs, runtime.path());
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(BuildBinFolder() + QLatin1String(p.program), {u"--help"_qs});
        ASSERT_TRUE(run.waitForFinished(20000)) << p.program;
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << p.program;
        EXPECT_EQ(run.exitCode(), 0) << p.program;
        EXPECT_TRUE(out.startsWith(QLatin1String(p.usage)))
            << p.program << ": " << out.toStdString();
        EXPECT_TRUE(out.contains(u"--help"_qs)) << p.program;
        EXPECT_EQ(run.readAllStandardError(), QByteArray()) << p.program;
        for (const TempFolder *folder : {&home, &config, &runtime})
            EXPECT_TRUE(QDir(folder->path())
                            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                            .isEmpty())
                << p.program << " wrote in " << folder->path().toStdString();
    }
}

} // namespace
