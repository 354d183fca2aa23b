// The programs of the program folder honour no scripted-run hook: the environment of a user's
// session cannot log the client in offline as any account, answer the viewer's questions, or
// end either program. Only the copies in build/scripted/ read these names.

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

const char *const kHooks[] = {"ORVANE_TEST_LOGIN",
                              "ORVANE_TEST_ANSWER",
                              "ORVANE_QUIT_AFTER_MS",
                              "ORVANE_SCREENSHOT",
                              "ORVANE_SEND_FILE",
                              "ORVANE_UPDATE_SERVER",
                              "ORVANE_VIEWER_SHOT",
                              "ORVANE_WATCH_START_MS"};

bool Mentions(const QByteArray &program, const char *name)
{
    const QString text = QString::fromLatin1(name);
    const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return program.contains(name) || program.contains(utf16);
}

TEST(ShippedPrograms, ReadNoScriptedRunHook)
{
    for (const char *program : {"Dunmere", "Lintrel"}) {
        QFile file(BuildBinFolder() + QLatin1String(program));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << program;
        const QByteArray bytes = file.readAll();
        for (const char *hook : kHooks)
            EXPECT_FALSE(Mentions(bytes, hook)) << program << " reads " << hook;
    }
    // The scripted copies do read them: the check above looks where the names would be.
    QFile scripted(ScriptedBinFolder() + u"Dunmere"_qs);
    ASSERT_TRUE(scripted.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Mentions(scripted.readAll(), "ORVANE_TEST_LOGIN"));
}

} // namespace
