// The fax commands against the fax-server simulator: the waited requests go out on real command
// connections and the lists follow what the server answered.
#include "FaxCommandsFixture.h"

#include "client/app/commands/BackgroundCommandWaiter.h"
#include "client/app/commands/EmailForwardOptions.h"
#include "client/app/commands/SessionCommandWaiter.h"
#include "client/app/view/FaxListIds.h"
#include "client/core/ClientContext.h"
#include "client/session/SendCmdThread.h"
#include "client/store/FaxList.h"
#include "platform/messages/MessageWindow.h"
#include "platform/messages/Messages.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

using namespace FaxListIds;

namespace {

const QString kAccount = u"alice"_qs;
const QString kStored = QString(128, QLatin1Char('a'));

// The window the connections report to, as the main window is: it keeps what reaches it.
class OwnerWindow : public CMessageWindow
{
public:
    OwnerWindow()
    {
        TestApplication();
        CreateHandle(false);
    }
    ~OwnerWindow() override { DestroyHandle(); }
    bool Received(UINT message, WPARAM wParam) const
    {
        return std::find(m_received.begin(), m_received.end(), std::make_pair(message, wParam))
               != m_received.end();
    }

protected:
    LRESULT WindowProc(MSG &msg) override
    {
        m_received.emplace_back(msg.message, msg.wParam);
        return 0;
    }

private:
    std::vector<std::pair<UINT, WPARAM>> m_received;
};

class FaxCommandsSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClientContext::Instance().SetProgramFolder(f.ProgramFolder());
        ClientContext::Instance().SetCurrentUserName(kAccount);
        ClientContext::Instance().SetCurrentPassword(kStored);
        waiter.m_timings.connectMs = 5000;
    }
    bool Start(FaxSimProcess &sim, const QStringList &more = {})
    {
        if (!sim.start(QStringList{u"--verify"_qs,
                                   u"v1"_qs,
                                   u"--account"_qs,
                                   kAccount + u":"_qs + kStored,
                                   u"--server-id"_qs,
                                   QString::number(kFixtureServerId, 16).toUpper()}
                       + more))
            return false;
        f.net.address = sim.address();
        return true;
    }
    QStringList Script(const char *steps)
    {
        folder.write(u"script.txt"_qs, QByteArray("[ORVANE_CMD]\n") + steps);
        return {u"--script"_qs, folder.file(u"script.txt"_qs)};
    }
    // An inbox fax with its file, shown and selected.
    int InboxFax(int taskId)
    {
        FaxRow row;
        row.taskId = taskId;
        row.fileName = u"in.fax"_qs;
        const int id = f.Add(row);
        const QString dir = f.ProgramFolder() + u"FaxFiles/alice/Recv/"_qs;
        QDir().mkpath(dir);
        QFile file(dir + u"in.fax"_qs);
        file.open(QIODevice::WriteOnly);
        file.write("II*");
        return id;
    }
    void SelectInInbox(int id)
    {
        f.C().OnCommand(ID_MY_INBOX);
        f.C().Model(IDC_LIST_RECV)->SetItemStates(f.RowOf(IDC_LIST_RECV, id), RC_ITEM_SELECTED);
    }
    bool InList(int listId, int id) { return f.C().GetFaxList(listId)->FindById(id) != nullptr; }

    FaxCommandsFixture f;
    TempFolder folder;
    OwnerWindow owner;
    CSessionCommandWaiter waiter{kAccount, kStored, owner.GetSafeHwnd()};
};

TEST_F(FaxCommandsSimTest, DeleteReachesTheServerAndMovesTheFaxToTheBin)
{
    FaxSimProcess sim;
    ASSERT_TRUE(Start(sim));
    const int id = InboxFax(31);
    f.OpenWithCommands(6, &waiter);
    SelectInInbox(id);

    f.Command(ID_DELETE);
    EXPECT_TRUE(sim.log().contains(
        u"<ACTION>DELETE_FAX</ACTION><TASKID>31</TASKID><DELETE>true</DELETE><REMOVE>false"
        "</REMOVE>"_qs));
    EXPECT_TRUE(InList(IDC_LIST_DELT, id));
    EXPECT_EQ(f.Column(id, "IS_DEL"), u"1"_qs);
}

// The server refuses, or the connection ends before its answer: the fax, its row and its file
// stay, and a later delete that the server confirms still goes through.
TEST_F(FaxCommandsSimTest, RefusalOrDroppedConnectionKeepsRowAndFile)
{
    const char *scripts[] = {
        "expect DELETE_FAX\nsend <ACTION>DELETE_FAX</ACTION><FEEDBACK>FAILED</FEEDBACK>\n",
        "expect DELETE_FAX\nclose\n",
    };
    const int id = InboxFax(32);
    const QString file = f.ProgramFolder() + u"FaxFiles/alice/Recv/in.fax"_qs;
    for (const char *steps : scripts) {
        SCOPED_TRACE(steps);
        FaxSimProcess sim;
        ASSERT_TRUE(Start(sim, Script(steps)));
        f.OpenWithCommands(6, &waiter);
        SelectInInbox(id);
        f.Command(ID_DELETE);
        ASSERT_TRUE(sim.waitForLog(u"DELETE_FAX"_qs));
        EXPECT_TRUE(InList(IDC_LIST_RECV, id));
        EXPECT_GE(f.RowOf(IDC_LIST_RECV, id), 0);
        EXPECT_EQ(f.Column(id, "IS_DEL"), u"0"_qs);
        EXPECT_TRUE(QFile::exists(file));
    }

    FaxSimProcess sim;
    ASSERT_TRUE(Start(sim));
    f.OpenWithCommands(6, &waiter);
    SelectInInbox(id);
    f.Command(ID_DELETE);
    EXPECT_TRUE(InList(IDC_LIST_DELT, id));
    EXPECT_TRUE(QFile::exists(file)) << "a fax in the recycle bin keeps its file";
}

TEST_F(FaxCommandsSimTest, ConfirmedDistributionLeavesItsRemark)
{
    FaxSimProcess sim;
    ASSERT_TRUE(Start(sim));
    const int id = InboxFax(33);
    f.OpenWithCommands(6, &waiter);
    SelectInInbox(id);
    f.host.recvList = u"bob"_qs;
    f.host.names = u"bob"_qs;

    f.Command(ID_DISTRIBUTE);
    EXPECT_TRUE(sim.log().contains(u"<RECV_LIST>bob</RECV_LIST>"_qs));
    EXPECT_EQ(f.Column(id, "REMARK"), u"aliceDistribute to: bob "_qs);
    // The confirmation by which the main window marks the fax reaches the owner window.
    EXPECT_TRUE(ProcessEventsUntil([&] { return owner.Received(WM_CMD_DISTRIBUTE_OK, 33); }));
}

TEST_F(FaxCommandsSimTest, MailOptionsGoToEveryServerAndComeBack)
{
    FaxSimProcess main, bound;
    ASSERT_TRUE(Start(bound));
    const QString boundAddress = bound.address();
    ASSERT_TRUE(Start(main));

    CEmailForwardOptions o;
    o.forwarding = 2;
    o.ownSmtp = true;
    o.smtp = {u"smtp.x.com"_qs, 465, u"SSL"_qs};
    o.smtpUser = u"ann"_qs;
    o.smtpPassword = u"pw"_qs;
    o.emailTo = u"to@x.com"_qs;
    EXPECT_TRUE(o.Save(waiter, {main.address(), boundAddress}, kAccount).isEmpty());

    for (const QString &server : {main.address(), boundAddress}) {
        CEmailForwardOptions back;
        ASSERT_EQ(back.Load(waiter, server, kAccount), 0u);
        EXPECT_EQ(back.EmailOpt(), 6);
        EXPECT_EQ(back.smtp.Build(), u"smtp.x.com:465#SSL"_qs);
        EXPECT_EQ(back.smtpUser, u"ann"_qs);
        EXPECT_EQ(back.smtpPassword, u"******"_qs);
        EXPECT_EQ(back.emailTo, u"to@x.com"_qs);
    }
    EXPECT_EQ(CEmailForwardOptions().Load(waiter, main.address(), u"nobody"_qs), 10028u);
}

} // namespace

namespace {

// The window's side of a wait: its loop turns while the request is out; the user gives up
// after giveUpMs.
struct LoopingProgress : IWaitProgress
{
    int giveUpMs = 300;
    int waits = 0;
    int turns = 0;
    bool Wait(const std::function<bool()> &finished) override
    {
        ++waits;
        QElapsedTimer clock;
        clock.start();
        while (!finished()) {
            ++turns;
            if (clock.elapsed() >= giveUpMs)
                return false;
            QThread::msleep(5);
        }
        return true;
    }
};

} // namespace

TEST_F(FaxCommandsSimTest, DeleteOnAServerThatNeverAnswersLeavesTheWindowFreeAndCanBeGivenUp)
{
    FaxSimProcess sim;
    ASSERT_TRUE(Start(sim, Script("expect DELETE_FAX\nsleep 60000\n")));
    const int ids[] = {InboxFax(41), InboxFax(42), InboxFax(43)};
    LoopingProgress progress;
    auto session = std::make_shared<CSessionCommandWaiter>(kAccount, kStored, owner.GetSafeHwnd());
    session->m_timings.replyWaitMs = 4000; // the connection's own end, after the test's checks
    CBackgroundCommandWaiter background(session, progress);
    f.OpenWithCommands(6, &background);
    f.C().OnCommand(ID_MY_INBOX);
    for (const int id : ids)
        f.C().Model(IDC_LIST_RECV)->SetItemStates(f.RowOf(IDC_LIST_RECV, id), RC_ITEM_SELECTED);

    QElapsedTimer clock;
    clock.start();
    f.Command(ID_DELETE);
    const qint64 took = clock.elapsed();
    std::printf("delete of three faxes given up after %lld ms\n", static_cast<long long>(took));
    // One wait, with the window's loop turning all along; once given up, the other two
    // faxes of the command are not sent at all.
    EXPECT_EQ(progress.waits, 1);
    EXPECT_GT(progress.turns, 10);
    EXPECT_EQ(sim.log().count(u"<ACTION>DELETE_FAX</ACTION>"_qs), 1);
    for (const int id : ids)
        EXPECT_TRUE(InList(IDC_LIST_RECV, id)) << id;
    // Given up before the reply wait of even one fax was over.
    EXPECT_LT(took, 4000);
}

// The window goes while a call the user gave up still waits for the server: its end waits
// for no reply, and no later request of the same waiter goes out.
TEST_F(FaxCommandsSimTest, AGivenUpCallDoesNotHoldUpTheWindowsEnd)
{
    FaxSimProcess sim;
    ASSERT_TRUE(Start(sim, Script("expect DELETE_FAX\nsleep 60000\n")));
    const int id = InboxFax(44);
    LoopingProgress progress;
    auto session = std::make_shared<CSessionCommandWaiter>(kAccount, kStored, owner.GetSafeHwnd());
    session->m_timings.replyWaitMs = 40000;
    QElapsedTimer clock;
    {
        CBackgroundCommandWaiter background(session, progress);
        f.OpenWithCommands(6, &background);
        SelectInInbox(id);
        f.Command(ID_DELETE);
        EXPECT_EQ(progress.waits, 1);
        EXPECT_TRUE(InList(IDC_LIST_RECV, id));
        f.OpenWithCommands(6, nullptr);
        clock.start();
    }
    const qint64 took = clock.elapsed();
    std::printf("the end of a waiter with a call given up took %lld ms\n",
                static_cast<long long>(took));
    // Far inside the reply wait the call was given, under the sanitizers on a loaded machine.
    EXPECT_LT(took, 15000);
    EXPECT_EQ(session->SendAndWait(sim.address(), u"<ACTION>DELETE_FAX</ACTION>"_qs).kind,
              CmdReply::NoReply);
    EXPECT_EQ(sim.log().count(u"<ACTION>DELETE_FAX</ACTION>"_qs), 1);
}
