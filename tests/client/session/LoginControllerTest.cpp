// The login exchange without its dialog: a recording view, the simulator as the server, the
// simulator's LAN answers and a loopback update server for "ORV://" addresses.
#include "client/session/LoginController.h"

#include "DiscoveryPeer.h"
#include "client/session/DiscoverySettings.h"
#include "client/session/LoginThread.h"
#include "common/MD5.h"
#include "platform/archive/ObjectArchive.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/HttpFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

constexpr UINT kServerNotFound = 10004;
constexpr UINT kConnectFailed = 51495;
constexpr UINT kDenied = 10002;

class RecordingView : public ILoginView
{
public:
    Form form;
    std::vector<UINT> messages;
    bool enabled = true;
    int focusServer = 0;
    bool done = false;

    Form GetForm() const override { return form; }
    void ShowMessage(UINT id, UINT) override { messages.push_back(id); }
    void EnableControls(bool enable) override { enabled = enable; }
    void FocusServer() override { ++focusServer; }
    void SelectPassword() override {}
    void LoginDone() override { done = true; }
};

class LoginControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        m_stored = MD5String4(u"secret"_qs);
        m_view.form = {QString(), u"alice"_qs, u"secret"_qs, false, true};
        CLoginThread::SetPortOffset(0);
        CLoginThread::SetRemoteAddressFlag(false);
        CLoginThread::SetCachedServerAddress(QString());
    }
    void TearDown() override
    {
        CLoginThread::SetPortOffset(0);
        CLoginThread::SetRemoteAddressFlag(false);
        CLoginThread::SetCachedServerAddress(QString());
        SetUpdateServer(QString());
        SetDefaultDiscoverySettings(DiscoverySettings());
    }

    QStringList simOptions() const
    {
        return {u"--server-id"_qs,
                u"00A1B2C3"_qs,
                u"--account"_qs,
                u"alice:"_qs + m_stored + u":7:801"_qs};
    }

    std::unique_ptr<CLoginController> make(std::shared_ptr<CServerLookup> lookup
                                           = std::make_shared<CServerLookup>())
    {
        auto c = std::make_unique<CLoginController>(m_view, m_folder.path(), std::move(lookup));
        return c;
    }

    // Runs events until the attempt has ended one way or the other.
    bool settle(CLoginController &c)
    {
        return ProcessEventsUntil([&] { return m_view.done || (!c.IsBusy() && m_view.enabled); });
    }

    TempFolder m_folder;
    RecordingView m_view;
    QString m_stored;
};

// A LAN that answers with the simulator's discovery responder, and a quiet one.
DiscoverySettings loopbackDiscovery()
{
    DiscoverySettings s;
    s.targetAddress = u"127.0.0.1"_qs;
    s.bindAddress = u"127.0.0.1"_qs;
    s.probePort = FreeUdpPort();
    s.replyPort = FreeUdpPort();
    s.findLimitMs = 300;
    return s;
}

} // namespace

TEST_F(LoginControllerTest, LanHitIsDialledAtTheLoginPortWithoutOffset)
{
    // The search ends at the simulator's answer; the long limit only keeps a loaded machine
    // from missing it.
    DiscoverySettings lan = loopbackDiscovery();
    lan.findLimitMs = 10000;
    SetDefaultDiscoverySettings(lan);
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(
        simOptions()
        + QStringList{u"--discovery"_qs,
                      QString::number(lan.probePort) + u':' + QString::number(lan.replyPort)}));
    // An update server that would send the client elsewhere: a LAN hit never asks it.
    HttpFixture http;
    http.setReply(200, "10.255.255.1:4001");
    SetUpdateServer(http.hostAndPort());
    CLoginThread::SetPortOffset(1234);

    auto c = make();
    c->m_nLoginPort = sim.basePort(); // what 3001 is on a real LAN
    m_view.form.server = u"orv://00a1b2c3"_qs;
    c->OnOK();
    ASSERT_TRUE(settle(*c));
    EXPECT_TRUE(m_view.done);
    EXPECT_EQ(c->m_nPermission, 7);
    EXPECT_EQ(CLoginThread::PortOffset(), 0);
    EXPECT_EQ(CLoginThread::CachedServerAddress(), u"127.0.0.1"_qs);
    EXPECT_FALSE(CLoginThread::RemoteAddressFlag());
    EXPECT_TRUE(http.lastRequestLine().isEmpty());
    // The address as entered is what is remembered.
    EXPECT_EQ(c->History().Servers(), QStringList{u"orv://00a1b2c3"_qs});
}

TEST_F(LoginControllerTest, RemoteHitAndUnknownIdentifier)
{
    SetDefaultDiscoverySettings(loopbackDiscovery()); // nobody answers on the LAN
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    HttpFixture http;
    SetUpdateServer(http.hostAndPort());

    // The update server's "host:port" sets the offset every later connection uses.
    http.setReply(200, sim.address().toLatin1());
    auto c = make();
    m_view.form.server = u"ORV://ab12cd34"_qs;
    c->OnOK();
    ASSERT_TRUE(settle(*c));
    EXPECT_TRUE(m_view.done);
    EXPECT_TRUE(http.lastRequestLine().contains(u"svrid=AB12CD34"_qs));
    EXPECT_EQ(CLoginThread::PortOffset(), sim.basePort() - 3001);
    EXPECT_EQ(CLoginThread::CachedServerAddress(), u"127.0.0.1"_qs);
    EXPECT_TRUE(CLoginThread::RemoteAddressFlag());

    // Unknown everywhere: 51495, the controls come back, the focus goes to the address.
    http.setReply(200, "null");
    m_view = RecordingView{};
    m_view.form = {u"orv://ffff0000"_qs, u"alice"_qs, u"secret"_qs, false, true};
    auto unknown = make();
    unknown->OnOK();
    EXPECT_FALSE(m_view.enabled);
    ASSERT_TRUE(settle(*unknown));
    EXPECT_EQ(m_view.messages, std::vector<UINT>{kConnectFailed});
    EXPECT_EQ(m_view.focusServer, 1);
    EXPECT_FALSE(m_view.done);
}

TEST_F(LoginControllerTest, ServersThatNeverGiveTheAwaitedAnswer)
{
    // Each of these leaves the client waiting; timer 8888 ends the wait with 10004 and the
    // controls come back.
    const QStringList cases[] = {
        {u"--silent"_qs},
        {u"--no-verdict"_qs},                     // greets, then says nothing
        {u"--service-name"_qs, u"ORVANE_CMD"_qs}, // a greeting of another service
    };
    for (const QStringList &options : cases) {
        FaxSimProcess sim;
        ASSERT_TRUE(sim.start(simOptions() + options));
        m_view = RecordingView{};
        m_view.form = {sim.address(), u"alice"_qs, u"secret"_qs, false, true};
        auto c = make();
        c->m_nServerTimeoutMs = 1000;
        c->OnOK();
        ASSERT_TRUE(settle(*c)) << options.join(u' ').toStdString();
        EXPECT_EQ(m_view.messages, std::vector<UINT>{kServerNotFound})
            << options.join(u' ').toStdString();
        EXPECT_TRUE(m_view.enabled);
        if (options.contains(u"--no-verdict"_qs)) {
            EXPECT_TRUE(sim.waitForLog(u"<< <ACTION>LOGIN</ACTION>"_qs));
        }
    }
}

TEST_F(LoginControllerTest, StrayMessageAheadOfTheGreetingIsPassedOver)
{
    // Both arrive behind one notification: the greeting must still be answered.
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()
                          + QStringList{u"--before-greeting"_qs, u"<ACTION>HELLO</ACTION>"_qs}));
    m_view.form.server = sim.address();
    auto c = make();
    c->OnOK();
    ASSERT_TRUE(settle(*c));
    EXPECT_TRUE(m_view.done);
    EXPECT_TRUE(m_view.messages.empty());
}

namespace {

// A LAN search that holds on until the test lets it go.
class HeldLookup : public CServerLookup
{
public:
    QString FindOnLan(const QString &) override
    {
        std::unique_lock<std::mutex> guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait_for(guard, std::chrono::seconds(10), [this] { return released; });
        return QString();
    }
    QString QueryRemote(const QString &) override { return QString(); }
    void release()
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }
    bool waitEntered()
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [this] { return entered; });
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};

} // namespace

TEST_F(LoginControllerTest, TheSearchRunsBesideTheUserInterface)
{
    auto lookup = std::make_shared<HeldLookup>();
    m_view.form.server = u"ORV://AB12"_qs;
    auto c = make(lookup);
    c->OnOK(); // returns while the search is held
    EXPECT_FALSE(m_view.enabled);
    EXPECT_TRUE(c->IsBusy());
    ASSERT_TRUE(lookup->waitEntered());
    c->OnOK(); // a second press while busy starts nothing
    lookup->release();
    ASSERT_TRUE(settle(*c));
    EXPECT_EQ(m_view.messages, std::vector<UINT>{kConnectFailed});
}

TEST_F(LoginControllerTest, NameThatCannotBeSentIsRefusedBeforeConnecting)
{
    FaxSimProcess sim;
    ASSERT_TRUE(sim.start(simOptions()));
    m_view.form = {sim.address(), u"al<USERNAME>ice"_qs, u"secret"_qs, false, true};
    auto c = make();
    c->OnOK();
    EXPECT_EQ(m_view.messages, std::vector<UINT>{kDenied});
    EXPECT_FALSE(c->IsBusy());
    EXPECT_TRUE(m_view.enabled);
    EXPECT_FALSE(sim.log().contains(u"connected"_qs));
}

TEST_F(LoginControllerTest, DuplicateRecordsAreReadCheckedAndSavedFromTheEnd)
{
    // "login.dat" of an older version: alice (head), bob, alice (end). Alice's saved login is
    // the one nearest the end, for what is shown, what an offline login checks and what a
    // login saves over.
    const QString headPw = MD5String4(u"head"_qs);
    const QString endPw = MD5String4(u"end"_qs);
    const CLoginInfo records[] = {{u"alice"_qs, u"s-head"_qs, headPw},
                                  {u"bob"_qs, u"s-b"_qs, QString()},
                                  {u"alice"_qs, u"s-end"_qs, endPw}};
    CObjectArchiveWriter out;
    out.WriteCount(0);
    out.WriteCount(3);
    for (const CLoginInfo &r : records) {
        out.WriteObjectTag("CLoginInfo", 1);
        out.WriteString(r.m_strUserName);
        out.WriteString(r.m_strServerAddress);
        out.WriteString(r.m_strPassword);
    }
    const QString file = CLoginController::HistoryFile(m_folder.path());
    ASSERT_TRUE(m_folder.write(u"login.dat"_qs, out.Data()));

    auto c = make();
    CLoginInfo shown;
    ASSERT_TRUE(c->SelectUser(u"alice"_qs, &shown));
    EXPECT_EQ(shown.m_strServerAddress, u"s-end"_qs);

    m_view.form = {u"s-typed"_qs, u"alice"_qs, u"head"_qs, true, true};
    c->OnOK();
    EXPECT_EQ(m_view.messages, std::vector<UINT>{kDenied});
    m_view.form.passwordText = u"end"_qs;
    c->OnOK();
    ASSERT_TRUE(m_view.done);
    EXPECT_TRUE(c->m_bOfflineLogin);

    CLoginHistory saved;
    ASSERT_TRUE(saved.Load(file));
    ASSERT_EQ(saved.Logins().size(), 2);
    EXPECT_EQ(saved.Logins()[0], (CLoginInfo{u"alice"_qs, u"s-typed"_qs, endPw}));

    // An administrator's password change reaches every remembered copy.
    CObjectArchiveWriter twice;
    twice.WriteCount(0);
    twice.WriteCount(2);
    for (const CLoginInfo &r : {records[0], records[2]}) {
        twice.WriteObjectTag("CLoginInfo", 1);
        twice.WriteString(r.m_strUserName);
        twice.WriteString(r.m_strServerAddress);
        twice.WriteString(r.m_strPassword);
    }
    ASSERT_TRUE(m_folder.write(u"login.dat"_qs, twice.Data()));
    ASSERT_TRUE(CLoginHistory::UpdateLoginFile(file, u"alice"_qs, u"NEW"_qs));
    ASSERT_TRUE(saved.Load(file));
    CLoginInfo found;
    ASSERT_TRUE(saved.FindSavedLogin(u"alice"_qs, &found));
    EXPECT_EQ(found.m_strPassword, u"NEW"_qs);
    EXPECT_EQ(saved.Logins()[0].m_strPassword, u"NEW"_qs);
}
