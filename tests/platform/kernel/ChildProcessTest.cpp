/*
 * Runs real programs through ChildProcess and checks what reached them and what came back. The
 * KernelChild helper takes a mode as its first argument; in the args mode it writes its further
 * arguments, the show command and the working folder to a file, which is read after Wait has
 * reported the end. The clock test at the end starts no program: it switches TZ and checks
 * LocalTimeBias.
 */
#include "tests/platform/KernelChild.h"

#include "platform/kernel/ChildProcess.h"
#include "platform/kernel/Clock.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cerrno>
#include <cstdlib>

#include <signal.h>

TEST(ChildProcessTest, ArgumentsReachTheProgramAsTheyStand)
{
    TempFolder folder;
    const QString out = folder.file(QStringLiteral("args.txt"));
    ChildProcess process;
    // The special characters must arrive as typed, with no shell expanding $HOME or the
    // backquotes. The empty QString still counts as an argument, printed as [].
    ASSERT_TRUE(process.Start(KernelChild::Program(),
                              {QStringLiteral("args"),
                               out,
                               QStringLiteral("-o"),
                               QStringLiteral("a \"quoted\" $HOME `x` ; y.pdf"),
                               QString(),
                               QStringLiteral("é")},
                              SW_HIDE,
                              folder.path()));
    EXPECT_EQ(process.ExitCode(), ChildProcess::STILL_ACTIVE);
    ASSERT_EQ(process.Wait(10000), WAIT_OBJECT_0);
    // The helper's args mode ends with 7, so this shows the program's own code being passed on,
    // not just a success.
    EXPECT_EQ(process.ExitCode(), 7u);
    // folder.path() ends in a separator that the child's working folder is printed without, hence
    // the chopped character.
    EXPECT_EQ(QString::fromUtf8(folder.read(QStringLiteral("args.txt"))),
              QStringLiteral("[-o]\n[a \"quoted\" $HOME `x` ; y.pdf]\n[]\n[é]\nshow=0\ncwd=")
                  + folder.path().chopped(1) + u'\n');
}

TEST(ChildProcessTest, RawParametersAreOneArgumentOrNone)
{
    TempFolder folder;
    const QString out = folder.file(QStringLiteral("raw.txt"));
    struct Case
    {
        QString parameters;
        QString expected;
    };
    // The helper's first two arguments (mode and file) are part of the raw text's program
    // name here, so a shell script forwards them.
    const QString script = folder.file(QStringLiteral("run.sh"));
    // The quoted "$@" hands on each argument unsplit, and none at all when there are none, so the
    // script cannot blur the two cases. Through exec the helper takes over the script's process,
    // so Wait waits for the helper itself.
    ASSERT_TRUE(folder.write(QStringLiteral("run.sh"),
                             ("#!/bin/sh\nexec '" + KernelChild::Program().toUtf8() + "' args '"
                              + out.toUtf8() + "' \"$@\"\n")));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Text with a space stays one argument, [1234 /view]. A null string must add no argument: an
    // empty one would print [] before show=5.
    for (const Case &c :
         {Case{QStringLiteral("1234 /view"), QStringLiteral("[1234 /view]\nshow=5\n")},
          Case{QString(), QStringLiteral("show=5\n")}}) {
        ChildProcess process;
        ASSERT_TRUE(process.StartRaw(script, c.parameters, SW_SHOW));
        ASSERT_EQ(process.Wait(10000), WAIT_OBJECT_0);
        // Only the start is compared, because no working folder is given here and the cwd line
        // follows.
        EXPECT_TRUE(QString::fromUtf8(folder.read(QStringLiteral("raw.txt"))).startsWith(c.expected))
            << qPrintable(c.parameters);
    }
}

TEST(ChildProcessTest, TheShowCommandReplacesAnInheritedOne)
{
    TempFolder folder;
    // The caller carries 3 while the child is started with SW_SHOWMINIMIZED, which is 2. Reading
    // show=3 below would mean that the inherited entry had won.
    qputenv("ORVANE_SHOWCMD", "3");
    ChildProcess process;
    ASSERT_TRUE(process.Start(KernelChild::Program(),
                              {QStringLiteral("args"), folder.file(QStringLiteral("o"))},
                              SW_SHOWMINIMIZED));
    ASSERT_EQ(process.Wait(10000), WAIT_OBJECT_0);
    qunsetenv("ORVANE_SHOWCMD");
    EXPECT_TRUE(folder.read(QStringLiteral("o")).startsWith("show=2\n"));
}

TEST(ChildProcessTest, AValueSetForTheChildLeavesTheCallersEnvironment)
{
    TempFolder folder;
    qputenv("ORVANE_CHILD_A", "caller");
    qputenv("ORVANE_CHILD_B", "kept");
    ChildProcess process;
    process.SetOutputFile(folder.file(QStringLiteral("env.txt")));
    process.SetEnvironmentValue("ORVANE_CHILD_A", "first");
    process.SetEnvironmentValue("ORVANE_CHILD_A", "child's");
    process.SetEnvironmentValue("ORVANE_CHILD_C", "new");
    // The three names cover a value set twice, where the last one counts, one merely inherited and
    // one new to the child. Since grep passes every matching entry, a leftover duplicate of
    // ORVANE_CHILD_A would show as an extra line; sort makes the order independent of the
    // environment's own.
    ASSERT_TRUE(process.Start(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"),
                               QStringLiteral("env | grep '^ORVANE_CHILD_' | sort")}));
    ASSERT_EQ(process.Wait(10000), WAIT_OBJECT_0);
    EXPECT_EQ(folder.read(QStringLiteral("env.txt")),
              "ORVANE_CHILD_A=child's\nORVANE_CHILD_B=kept\nORVANE_CHILD_C=new\n");
    EXPECT_EQ(qgetenv("ORVANE_CHILD_A"), "caller");
    EXPECT_FALSE(qEnvironmentVariableIsSet("ORVANE_CHILD_C"));
    qunsetenv("ORVANE_CHILD_A");
    qunsetenv("ORVANE_CHILD_B");
}

TEST(ChildProcessTest, AMissingProgramDoesNotStart)
{
    TempFolder folder;
    ChildProcess process;
    EXPECT_FALSE(process.Start(folder.file(QStringLiteral("tools/tiff2pdf")), {}));
    // A program that cannot be run is reported by Start itself, with the errno value, and not as a
    // child that starts and then exits. Wait then fails at once instead of timing out.
    EXPECT_EQ(process.Error(), ENOENT);
    EXPECT_FALSE(process.IsStarted());
    EXPECT_EQ(process.Wait(0), WAIT_FAILED);
    EXPECT_FALSE(process.StartRaw(QStringLiteral("no-such-program-orvane"), QString()));
    EXPECT_EQ(process.Error(), ENOENT);
}

TEST(ChildProcessTest, ABoundedWaitThenKill)
{
    ChildProcess process;
    ASSERT_TRUE(process.Start(KernelChild::Program(), {QStringLiteral("sleep")}));
    // A wait that times out leaves the child running, so the exit code still reads STILL_ACTIVE.
    EXPECT_EQ(process.Wait(30), WAIT_TIMEOUT);
    EXPECT_EQ(process.ExitCode(), ChildProcess::STILL_ACTIVE);
    EXPECT_TRUE(process.Kill());
    // An end by signal is reported as a shell does, 128 plus the signal number: 128 + 9 = 137 for
    // SIGKILL.
    EXPECT_EQ(process.ExitCode(), 128u + SIGKILL);
    EXPECT_EQ(process.Wait(0), WAIT_OBJECT_0);
    // Signal 0 only asks whether the process exists. A zombie would still answer with 0, so a
    // failure here proves that its status was collected.
    EXPECT_NE(::kill(process.Pid(), 0), 0); // reaped: no such process any more
}

TEST(ClockTest, LocalTimeBiasIsTheStandardOffsetInMinutesWest)
{
    const QByteArray saved = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    struct Case
    {
        const char *zone;
        LONG bias;
    };
    // In a TZ string the offset counts west of Greenwich as positive, like the bias: CST-8 is -8 *
    // 60 = -480, and IST-5:30 is -(5 * 60 + 30) = -330. EST5EDT and NST3:30NDT have summer time,
    // yet 300 and 210 are expected at any time of the year.
    for (const Case c : {Case{"UTC0", 0},
                         Case{"CST-8", -480},
                         Case{"EST5EDT", 300},
                         Case{"IST-5:30", -330},
                         Case{"NST3:30NDT", 210}}) {
        // No tzset() follows, so LocalTimeBias has to notice the changed zone by itself.
        qputenv("TZ", c.zone);
        EXPECT_EQ(LocalTimeBias(), c.bias) << c.zone;
    }
    // An unset TZ and an empty one differ, so hadZone decides between restoring and removing it;
    // tzset() then makes the C library drop the last zone tried.
    if (hadZone)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    ::tzset();
}
