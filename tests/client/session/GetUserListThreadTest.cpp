/*
 * Checks when the user list fetcher rewrites UserList.ini and when it must leave the file alone.
 * The fixture seeds the file with an old list and sets up the client context, and its run() drives
 * one fetcher to the end against a simulated server. The tests then read the file back, together
 * with the server's log where it matters which accounts were asked for. Reply waits and simulated
 * delays are chosen as pairs, so that each test decides whether an answer comes in time.
 */
#include "client/session/GetUserListThread.h"
#include "client/core/ClientContext.h"
#include "common/IniFile.h"
#include "platform/messages/Messages.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/SimAccount.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Neither the name nor the extension belongs to a simulated account, so a leftover of this list
// can't pass for a fresh entry.
const QByteArray kOldList = "[USER0001]\nNAME=old\nEXT=999\n";

QStringList accounts()
{
    // Each account becomes two arguments, for alice "--account" and "alice:" + kStored + ":1:101";
    // the last field is the extension the tests look for.
    QStringList out;
    const char *const list[][2] = {{"alice", "101"}, {"slow", "102"}, {"carol", "103"}};
    for (const auto &a : list) {
        out << u"--account"_qs
            << QLatin1String(a[0]) + u":"_qs + kStored + u":1:"_qs + QLatin1String(a[1]);
    }
    return out;
}

class GetUserListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.write(u"UserList.ini"_qs, kOldList));
        ClientContext &c = ClientContext::Instance();
        c.SetProgramFolder(folder.path());
        c.SetCurrentUserName(u"alice"_qs);
        c.SetCurrentPassword(kStored);
        CLoginThread::SetPortOffset(0);
        // Short enough for an answer delayed by 900 ms to miss it; tests that need a late answer
        // to count raise it to 5000 before run().
        timings.replyWaitMs = 400;
    }

    // Runs the fetcher against the server until it has finished.
    void run(const QString &address, const std::function<void(CGetUserListThread &)> &during = {})
    {
        ClientContext::Instance().SetCurrentServerAddress(address);
        CGetUserListThread fetcher(timings);
        ASSERT_TRUE(fetcher.Start());
        // The callback works on the test's thread while the fetcher is busy, which lets a test
        // abort it or take the server away in mid-run.
        if (during)
            during(fetcher);
        // The wait also keeps the fetcher, a local object, alive until its work is over.
        EXPECT_EQ(WaitForSingleObject(fetcher.m_hFinished, 20000), WAIT_OBJECT_0);
    }
    QString value(const QString &section, const QString &key)
    {
        CIniFile ini;
        ini.SetPathName(folder.file(u"UserList.ini"_qs));
        // The "-" default marks a missing section or key.
        return ini.GetString(section, key, u"-"_qs);
    }

    TempFolder folder;
    CSessionTimings timings;
};

} // namespace

TEST_F(GetUserListTest, AccountsThatAnsweredAreNumberedWithoutGaps)
{
    // The second account answers after its waiter gave up: that late answer must not become the
    // third account's extension.
    FaxSimProcess sim;
    // The answer for slow comes after 900 ms against a wait of 400 ms, so its 102 arrives when the
    // fetcher has moved on. Carol must still get 103, and the number USER0002 that slow left
    // unused.
    ASSERT_TRUE(sim.start(accounts() + QStringList{u"--cmd-delay"_qs, u">slow<:900"_qs}));
    run(sim.address());
    EXPECT_EQ(value(u"USER0001"_qs, u"NAME"_qs), u"alice"_qs);
    EXPECT_EQ(value(u"USER0001"_qs, u"EXT"_qs), u"101"_qs);
    EXPECT_EQ(value(u"USER0002"_qs, u"NAME"_qs), u"carol"_qs);
    EXPECT_EQ(value(u"USER0002"_qs, u"EXT"_qs), u"103"_qs);
    EXPECT_EQ(value(u"USER0003"_qs, u"NAME"_qs), u"-"_qs);
    EXPECT_FALSE(QFile::exists(folder.file(u"UserList.ini.tmp"_qs)));
}

TEST_F(GetUserListTest, NothingToWriteLeavesTheFileAsItWas)
{
    // One refused account; the last script plays it twice, once for alice and once for carol.
    const QByteArray refused = "expect GET_USER_INFO\nsend <ACTION>GET_USER_INFO</ACTION>"
                               "<FEEDBACK>FAILED</FEEDBACK>\n";
    const QByteArray scripts[] = {
        "send <ACTION>GET_USER_LIST</ACTION><FEEDBACK>OK</FEEDBACK><USER_LIST></USER_LIST>\n",
        "send <ACTION>GET_USER_LIST</ACTION><FEEDBACK>OK</FEEDBACK><USER_LIST>,,</USER_LIST>\n",
        "send <ACTION>GET_USER_LIST</ACTION><FEEDBACK>OK</FEEDBACK><USER_LIST>alice</USER_LIST>"
        "<VER>0</VER>\n",
        "send <ACTION>GET_USER_LIST</ACTION><FEEDBACK>FAILED</FEEDBACK>\n",
        // Every account refused: an empty cache would hide every account of the server.
        "send <ACTION>GET_USER_LIST</ACTION><FEEDBACK>OK</FEEDBACK><USER_LIST>alice,carol"
        "</USER_LIST>\n"
            + refused + refused,
    };
    for (const QByteArray &script : scripts) {
        ASSERT_TRUE(folder.write(u"script.txt"_qs, "[ORVANE_CMD]\nexpect GET_USER_LIST\n" + script));
        FaxSimProcess sim;
        ASSERT_TRUE(
            sim.start(accounts() + QStringList{u"--script"_qs, folder.file(u"script.txt"_qs)}));
        run(sim.address());
        EXPECT_EQ(folder.read(u"UserList.ini"_qs), kOldList) << script.toStdString();
        EXPECT_FALSE(QFile::exists(folder.file(u"UserList.ini.tmp"_qs)));
        // Only the last script names carol. Her request in the log proves that the fetcher went on
        // after alice was refused, so the file stayed as it was after two refusals and not after
        // an early stop.
        if (script.contains("carol")) {
            EXPECT_TRUE(sim.log().contains(u"<USER_NAME>carol</USER_NAME>"_qs));
        }
    }
}

TEST_F(GetUserListTest, AbortStopsBeforeTheNextAccount)
{
    timings.replyWaitMs = 5000;
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(accounts() + QStringList{u"--cmd-delay"_qs, u">alice<:300"_qs}));
    run(sim.address(), [&](CGetUserListThread &fetcher) {
        ASSERT_TRUE(sim.waitForLog(u"<USER_NAME>alice</USER_NAME>"_qs));
        // Set while alice's answer is held back for 300 ms, well inside the 5000 ms wait. Her
        // entry is still completed and written, but slow is never asked for.
        fetcher.m_bAbort = 1;
    });
    EXPECT_EQ(value(u"USER0001"_qs, u"NAME"_qs), u"alice"_qs);
    EXPECT_EQ(value(u"USER0002"_qs, u"NAME"_qs), u"-"_qs);
    EXPECT_FALSE(sim.log().contains(u"<USER_NAME>slow</USER_NAME>"_qs));
}

TEST_F(GetUserListTest, LostConnectionKeepsTheOldList)
{
    // Longer than the 1500 ms delay, so it is the lost connection that ends the run and not a
    // reply timeout.
    timings.replyWaitMs = 5000;
    auto sim = std::make_unique<FaxSimProcess>();
    ASSERT_TRUE(sim->start(accounts() + QStringList{u"--cmd-delay"_qs, u">slow<:1500"_qs}));
    run(sim->address(), [&](CGetUserListThread &) {
        ASSERT_TRUE(sim->waitForLog(u"<USER_NAME>slow</USER_NAME>"_qs));
        // By now the fetcher has moved past alice to slow. Unlike an abort, a lost connection must
        // not let a partial list replace the old one.
        sim.reset(); // the server goes away in the middle of the run
    });
    EXPECT_EQ(folder.read(u"UserList.ini"_qs), kOldList);
    EXPECT_FALSE(QFile::exists(folder.file(u"UserList.ini.tmp"_qs)));
}
