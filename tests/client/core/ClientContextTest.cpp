/*
 * Tests where ClientContext finds its two folders, and that its server address can be read while
 * another thread rewrites it. The folders come from ORVANE_HOME, the executable's place or a
 * setter, and end in a slash whichever way they were given.
 */
#include "client/core/ClientContext.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <atomic>
#include <thread>

TEST(ClientContextTest, TheProgramFolderIsTheDataFolderAndTheInstallFolderTheExecutables)
{
    // Resolves the link to the running binary; the next line keeps the last slash, so "/b/test"
    // gives "/b/".
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString exeFolder = exe.left(exe.lastIndexOf(u'/') + 1);
    qputenv("ORVANE_HOME", "/opt/orvane");
    {
        ClientContext context;
        EXPECT_EQ(context.ProgramFolder(), u"/opt/orvane/");
        // ORVANE_HOME names where the client writes, never where it reads its own files.
        EXPECT_EQ(context.InstallFolder(), exeFolder);
        // Fixed on first use.
        qputenv("ORVANE_HOME", "/elsewhere/");
        EXPECT_EQ(context.ProgramFolder(), u"/opt/orvane/");
    }
    qunsetenv("ORVANE_HOME");
    // A new object is needed, as the first one keeps the folder it has found.
    ClientContext context;
    // The build folder is the test account's own: it serves as both.
    EXPECT_EQ(context.ProgramFolder(), exeFolder);
    context.SetProgramFolder(QStringLiteral("/tmp/p"));
    EXPECT_EQ(context.ProgramFolder(), u"/tmp/p/");
    context.SetInstallFolder(QStringLiteral("/tmp/i"));
    EXPECT_EQ(context.InstallFolder(), u"/tmp/i/");
    EXPECT_EQ(context.ProgramFolder(), u"/tmp/p/");
}

TEST(ClientContextTest, AnAddressRewrittenByOneThreadIsReadWholeByOthers)
{
    ClientContext context;
    const QString a = QStringLiteral("192.168.1.10");
    const QString b = QStringLiteral("fax.example.com:4001");
    // Set before the threads start, or the reader could see the initial value and count it as
    // torn.
    context.SetCurrentServerAddress(a);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i)
            context.SetCurrentServerAddress(i % 2 ? a : b);
        stop = true;
    });
    std::thread reader([&] {
        while (!stop) {
            const QString seen = context.CurrentServerAddress();
            // Adds 1 for a text that is neither address. Their lengths differ, so a mix of the two
            // would show.
            torn += seen != a && seen != b;
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}
