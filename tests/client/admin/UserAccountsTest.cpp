/*
 * Drives the user-accounts dialog logic, CUserAccounts, without a real window or server and checks
 * what it shows, asks and sends. Two channels are kept apart: the list and account queries go over
 * one lasting command connection, while add, modify and delete commands go to servers obtained
 * from a factory, whose visits are recorded in order. A test scripts the replies and message-box
 * answers first, then calls a handler, because the handler has used them by the time it returns.
 * The dialog has to be initialised and handed the user list message before any account can be
 * selected or changed. The view's field record works both ways: the dialog fills it on load, and
 * tests overwrite it as a user would by typing before Apply.
 */
#include "AccountTestSupport.h"
#include "AdminTestViews.h"

#include "client/admin/AccountStrings.h"
#include "client/admin/AdminStrings.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/UserAccounts.h"
#include "client/session/LoginThread.h"
#include "client/session/SendCmdThread.h"
#include "common/MD5.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Keeps the last value given for each part of the dialog, so a test sees the final state and not
// the steps to it. The enabled states, the dialog result and the count of endings that the tests
// read are inherited.
class AccountsView : public CRecordingView<IUserAccountsView>
{
public:
    void SetFields(const UserAccountFields &fields) override { m_fields = fields; }
    UserAccountFields GetFields() const override { return m_fields; }
    void ShowNames(const QStringList &names, int selected) override
    {
        m_names = names;
        m_selected = selected;
    }
    void SetLimits(int a, int b, int c) override { m_limits = {a, b, c}; }
    void SetReadOnly(int id, bool readOnly) override { m_readOnly[id] = readOnly; }
    void SetControlText(int id, const QString &text) override { m_texts[id] = text; }
    void FocusControl(int id) override { m_focus = id; }
    void ShowSynchronizing(bool show) override { m_sync = show; }

    UserAccountFields m_fields;
    QStringList m_names;
    // Starts at a value that is no list index, so an expected selection of 0 cannot pass unless
    // ShowNames was called.
    int m_selected = -2;
    std::vector<int> m_limits;
    // Indexing the map with an id that was not set yields false, the same as an id that was set
    // writable.
    std::map<int, bool> m_readOnly;
    std::map<int, QString> m_texts;
    int m_focus = 0;
    bool m_sync = false;
};

// Builds the reply to an account query. Permission comes before emailOpt in the parameters but
// after it in the text, so the format arguments are deliberately in the other order. Mail account,
// sender and recipient are fixed, and tests compare against them. No password is in the reply. An
// emailOpt of 6 is forwarding index 2 plus 4 for the account's own SMTP settings.
QString Info(const QString &user,
             const QString &ext,
             int permission,
             int emailOpt,
             const QString &smtp = QString())
{
    return wformat(u"<ACTION>GET_USER_INFO</ACTION><FEEDBACK>OK</FEEDBACK><USER_NAME>%s</USER_NAME>"
                   u"<EXT_NUM>%s</EXT_NUM><SMTP_ADDR>%s</SMTP_ADDR><SMTP_USER>mailer</SMTP_USER>"
                   u"<EMAIL_FROM>from@example.org</EMAIL_FROM><EMAIL_TO>to@example.org</EMAIL_TO>"
                   u"<EMAIL_OPT>%d</EMAIL_OPT><PERMISSION>%d</PERMISSION>",
                   user,
                   ext,
                   smtp,
                   emailOpt,
                   permission);
}

// The server version travels in wParam and decides the field limits; the names travel as the
// message payload.
MSG UserList(int ver, const QStringList &names)
{
    return MSG(0, WM_USER_LIST_READY, WPARAM(ver), MakePayload<QStringList>(names));
}

class UserAccountsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Expected texts are read with LoadString, so the strings have to be loaded before a test
        // compares or formats them.
        LoadClientStrings();
        // The dialog object already exists at this point, as fixture members are built before
        // SetUp. A test may still change the user, provided it does so before Open loads the first
        // account.
        login.m_user = u"admin"_qs;
    }

    // Opens the dialog over a list whose first account ("admin", extension "200") loads.
    void Open(const QStringList &names = {u"admin"_qs, u"bob"_qs}, int ver = 4)
    {
        accounts.OnInitDialog();
        // Queued ahead of the list message, because handling that message queries the first
        // account at once. The permission bits add up to 15.
        member.QueueText(Info(u"admin"_qs, u"200"_qs, 1 | 2 | 4 | 8, 0));
        MSG list = UserList(ver, names);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(accounts.OnMessage(list));
        // Lets a test count its own message boxes from zero.
        boxes.Clear();
    }
    // Selects the entry and has it load with the reply.
    void Select(int index, const QString &reply)
    {
        // The selection change sends its query and takes the reply within the same call, so the
        // reply must already be waiting.
        member.QueueText(reply);
        accounts.OnSelChange(index);
    }
    std::vector<QString> BoxTexts() const
    {
        std::vector<QString> texts;
        for (const auto &b : boxes.Boxes())
            texts.push_back(b.text);
        return texts;
    }

    AccountsView view;
    CFakeCommandConnection member;
    CScriptedMessageSink boxes;
    CRecordedLogin login;
    CFakeServers servers;
    // Addresses of the servers visited after the first one. The dialog gets a function that reads
    // this list, so a test can fill it after the dialog was built.
    QStringList further;
    // Must stay below the members it is built from: members are constructed in order of
    // declaration and destroyed in reverse, so the fakes exist before the dialog and outlive it.
    CUserAccounts accounts{view,
                           member,
                           boxes,
                           login,
                           [this] { return further; },
                           servers.Factory(),
                           ShortAccountTimings()};
};

TEST_F(UserAccountsTest, ListLoadsTheFirstAccountWithLimitsByVersion)
{
    // Versions 3 and 4 sit on either side of the change in limits; 1 and 7 show that the values
    // hold further out on both sides.
    const struct
    {
        int ver;
        std::vector<int> limits;
    } cases[] = {{1, {60, 60, 30}}, {3, {60, 60, 30}}, {4, {254, 128, 128}}, {7, {254, 128, 128}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ver);
        AccountsView v;
        CFakeCommandConnection conn;
        CScriptedMessageSink sink;
        CUserAccounts a(v, conn, sink, login, nullptr, servers.Factory(), ShortAccountTimings());
        a.OnInitDialog();
        EXPECT_EQ(conn.Requests(), QStringList{u"<ACTION>GET_USER_LIST</ACTION>"_qs});
        // The connection has to stay open after the list arrives, since the account queries follow
        // on it.
        EXPECT_TRUE(conn.KeepConnect());
        EXPECT_TRUE(v.m_sync);
        EXPECT_EQ(v.m_texts[IUserAccountsView::kAdd], u"Add User"_qs);
        EXPECT_EQ(v.m_texts[IUserAccountsView::kDelete], u"Delete User"_qs);
        EXPECT_EQ(v.m_texts[IUserAccountsView::kApply], u"Apply"_qs);
        // EMAIL_OPT is written as 2 + 4 to show its two parts, which come back below as
        // forwardIndex 2 and smtpChoice 1.
        conn.QueueText(Info(u"carol"_qs, u"201"_qs, 4 | 8 | 16, 2 + 4, u"smtp.example.org"_qs));
        // "admin" is second here although it is the logged-in user, which proves that the first
        // entry is loaded and not the user's own.
        MSG list = UserList(c.ver, {u"carol"_qs, u"admin"_qs});
        ASSERT_TRUE(a.OnMessage(list));
        EXPECT_EQ(v.m_limits, c.limits);
        EXPECT_EQ(v.m_names, (QStringList{u"carol"_qs, u"admin"_qs}));
        EXPECT_EQ(v.m_selected, 0);
        EXPECT_FALSE(v.m_sync);
        // The second request on the same connection. With value(), a missing request gives an
        // empty string and a failed comparison instead of an out-of-range access.
        EXPECT_EQ(conn.Requests().value(1),
                  u"<ACTION>GET_USER_INFO</ACTION><USER_NAME>carol</USER_NAME>"_qs);
        const UserAccountFields &f = v.m_fields;
        EXPECT_EQ(f.name, u"carol"_qs);
        EXPECT_EQ(f.extension, u"201"_qs);
        // The reply holds no password, so six asterisks stand for one that is unchanged. Apply
        // recognises them and sends an empty element.
        EXPECT_EQ(f.password, u"******"_qs);
        EXPECT_EQ(f.smtpPassword, u"******"_qs);
        EXPECT_EQ(f.permission, 4 | 8 | 16);
        EXPECT_EQ(f.forwardIndex, 2);
        EXPECT_EQ(f.smtpChoice, 1);
        EXPECT_EQ(f.emailTo, u"to@example.org"_qs);
        // Forwarding "Always" with the account's own SMTP settings: every mail field is open.
        for (int id : {1048, 1049, 1060, 1056, 1057, 1058, 1059})
            EXPECT_TRUE(v.m_enabled[id]) << id;
        EXPECT_TRUE(sink.Boxes().empty());
    }
}

TEST_F(UserAccountsTest, ForwardingRuleOpensTheMailFields)
{
    Open();
    // The first group of fields depends on forwarding alone, the second on forwarding and the
    // private SMTP choice together. In the first row the choice is 1 but forwarding is 0, so both
    // groups stay closed; in the second forwarding is 1 with choice 0, so only the first group
    // opens.
    const struct
    {
        int forward, smtp;
        bool mail, own;
    } cases[] = {{0, 1, false, false}, {1, 0, true, false}, {2, 1, true, true}};
    for (const auto &c : cases) {
        accounts.OnForwardModeChange(c.forward);
        accounts.OnSmtpChoice(c.smtp);
        for (int id : {1048, 1049, 1060})
            EXPECT_EQ(view.m_enabled[id], c.mail) << id;
        for (int id : {1056, 1057, 1058, 1059})
            EXPECT_EQ(view.m_enabled[id], c.own) << id;
    }
    EXPECT_EQ(view.m_focus, IUserAccountsView::kSmtpServer); // "Private" moves the focus
}

TEST_F(UserAccountsTest, AdminAccountIsGuarded)
{
    // Set before Open, because the guard is applied while "admin" loads as the first entry.
    login.m_user = u"bob"_qs; // an administrator who is not "admin"
    Open();
    for (int id : {1050, 1053, 1052, 1174})
        EXPECT_FALSE(view.m_enabled[id]) << id;
    EXPECT_TRUE(view.m_readOnly[IUserAccountsView::kPassword]);
    // The length of the loaded extension "200". Other accounts' extensions are checked against it.
    EXPECT_EQ(accounts.AdminExtLength(), 3);
    // Another account opens them again.
    Select(1, Info(u"bob"_qs, u"201"_qs, 4, 0));
    for (int id : {1050, 1053, 1052, 1174})
        EXPECT_TRUE(view.m_enabled[id]) << id;
    EXPECT_FALSE(view.m_readOnly[IUserAccountsView::kPassword]);
    // Deleting "admin" is refused, with nothing asked or sent.
    Select(0, Info(u"admin"_qs, u"200"_qs, 15, 0));
    accounts.OnDelete();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadString(IDS_ADMIN_NO_DELETE));
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_ICONWARNING);
    // An empty visit list shows that the refusal came before any server was contacted.
    EXPECT_TRUE(servers.m_visits.isEmpty());
}

TEST_F(UserAccountsTest, ApplyValidatesInOrder)
{
    // The 3 is the length of admin's extension "200", which each case loads first. "2011" has four
    // characters and so fails for bob.
    const QString ext51488 = wformat(LoadString(IDS_EXT_LENGTH), 3);
    // Each row breaks one rule. For admin, "2" is too short in itself, while "20" passes that
    // check but is shorter than the current "200". Bit 16 is remote access: turning it on for an
    // account loaded without it needs a newly typed password, so both the asterisks and an empty
    // field are refused, and "abcdefgh" fails the password rule instead.
    const struct
    {
        const char *name;
        int entry; // 0 "admin", 1 "bob"
        const char16_t *user, *ext, *pwd;
        int permission;
        bool remoteLoaded;
        QString box;
        UINT flags;
    } cases[] = {
        {"empty name", 1, u"", u"201", u"******", 4, false, LoadString(IDS_USER_EMPTY), MB_ICONWARNING},
        {"empty ext", 1, u"bob", u"", u"******", 4, false, LoadString(IDS_USER_EMPTY), MB_ICONWARNING},
        {"ext length", 1, u"bob", u"2011", u"******", 4, false, ext51488, MB_ICONWARNING},
        {"admin ext one digit",
         0,
         u"admin",
         u"2",
         u"******",
         15,
         false,
         LoadString(IDS_EXT_TOO_SHORT),
         MB_ICONWARNING},
        {"admin shorter",
         0,
         u"admin",
         u"20",
         u"******",
         15,
         false,
         LoadString(IDS_ADMIN_EXT_SHORTER),
         MB_ICONWARNING},
        {"weak remote password",
         1,
         u"bob",
         u"201",
         u"abcdefgh",
         4 | 16,
         false,
         LoadString(IDS_REMOTE_PWD_RULE),
         MB_ICONERROR},
        {"remote without new password",
         1,
         u"bob",
         u"201",
         u"******",
         4 | 16,
         false,
         LoadString(IDS_REMOTE_PWD_RESET),
         MB_ICONERROR},
        {"remote, empty password",
         1,
         u"bob",
         u"201",
         u"",
         4 | 16,
         false,
         LoadString(IDS_REMOTE_PWD_RESET),
         MB_ICONERROR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AccountsView v;
        CFakeCommandConnection conn;
        CScriptedMessageSink sink;
        CFakeServers none;
        CUserAccounts a(v, conn, sink, login, nullptr, none.Factory(), ShortAccountTimings());
        a.OnInitDialog();
        conn.QueueText(Info(u"admin"_qs, u"200"_qs, 15, 0));
        MSG list = UserList(4, {u"admin"_qs, u"bob"_qs});
        a.OnMessage(list);
        if (c.entry == 1) {
            // 20 is 4 + 16, an account that already has remote access. Loading comes before the
            // edits below because it overwrites the fields.
            conn.QueueText(Info(u"bob"_qs, u"201"_qs, c.remoteLoaded ? 20 : 4, 0));
            a.OnSelChange(1);
        }
        v.m_fields.name = QString::fromUtf16(c.user);
        v.m_fields.extension = QString::fromUtf16(c.ext);
        v.m_fields.password = QString::fromUtf16(c.pwd);
        v.m_fields.permission = c.permission;
        a.OnApply();
        // Exactly one box means that checking stops at the first broken rule.
        ASSERT_EQ(sink.Boxes().size(), 1u);
        EXPECT_EQ(sink.Boxes()[0].text, c.box);
        EXPECT_EQ(sink.Boxes()[0].flags, c.flags);
        EXPECT_TRUE(none.m_visits.isEmpty());
    }
}

TEST_F(UserAccountsTest, ModifySendsStoredFormsAndPlaceholdersAsEmpty)
{
    Open();
    Select(1, Info(u"bob"_qs, u"201"_qs, 4 | 8 | 16, 1, u"smtp.example.org"_qs));
    // Unchanged passwords go as empty elements; remote access was loaded, so it may stay.
    servers.Server(QString()).QueueCode(-1);
    // Sent as the decimal sum: 4 + 8 + 16 + 32 = 60.
    view.m_fields.permission = 4 | 8 | 16 | 32;
    // Forwarding index 2 and SMTP choice 1 are combined on sending into EMAIL_OPT 2 + 4 = 6, the
    // reverse of what loading does.
    view.m_fields.forwardIndex = 2;
    view.m_fields.smtpChoice = 1;
    view.m_fields.smtpServer = u"smtp.example.org"_qs;
    view.m_fields.smtpAccount = u"mailer"_qs;
    accounts.OnApply();
    EXPECT_EQ(servers.Server(QString()).Requests(),
              QStringList{u"<ACTION>MODIFY_USER</ACTION><USER_NAME>bob</USER_NAME><USER_PWD>"
                          "</USER_PWD><EXT_NUM>201</EXT_NUM><PERMISSION>60</PERMISSION><EMAIL_OPT>6"
                          "</EMAIL_OPT><SMTP_ADDR>smtp.example.org</SMTP_ADDR><SMTP_USER>mailer"
                          "</SMTP_USER><SMTP_PWD></SMTP_PWD><EMAIL_FROM>from@example.org"
                          "</EMAIL_FROM><EMAIL_TO>to@example.org</EMAIL_TO>"_qs});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadString(IDS_USER_MODIFIED));
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_ICONINFORMATION);
    EXPECT_EQ(login.m_changes, 0); // not the logged-in account
    EXPECT_TRUE(view.m_enabled[IUserAccountsView::kApply]);
    // Apply is enabled again by now, so only this record shows that it was disabled in the
    // meantime.
    EXPECT_TRUE(view.m_disabledOnce[IUserAccountsView::kApply]);

    // Typed passwords: the account's as its stored form, the SMTP one as typed.
    servers.Server(QString()).QueueCode(-1);
    // Bit 16 is still set here, and this password is accepted where ApplyValidatesInOrder has
    // "abcdefgh" refused.
    view.m_fields.password = u"Abcdefg1"_qs;
    view.m_fields.smtpPassword = u"s3cret"_qs;
    accounts.OnApply();
    // Index 1 is the second Apply; the first request stays in the record.
    const QString sent = servers.Server(QString()).Requests().value(1);
    EXPECT_TRUE(sent.contains(u"<USER_PWD>"_qs + MD5String4(u"Abcdefg1") + u"</USER_PWD>"_qs));
    EXPECT_TRUE(sent.contains(u"<SMTP_PWD>s3cret</SMTP_PWD>"_qs));
}

TEST_F(UserAccountsTest, OwnNewPasswordIsKeptAndAdminExtensionFollows)
{
    Open();
    servers.Server(QString()).QueueCode(-1);
    // Open has loaded "admin", who is also the logged-in user, so this changes the session's own
    // password.
    view.m_fields.password = u"n3w-pass"_qs;
    view.m_fields.extension = u"2000"_qs; // longer: allowed for "admin"
    accounts.OnApply();
    EXPECT_EQ(login.m_changes, 1);
    // The login keeps the hashed form, the same one that is sent to the server, and not the typed
    // text.
    EXPECT_EQ(login.m_stored, MD5String4(u"n3w-pass"));
    // The reference length moves from 3 to 4 once the server has accepted "2000".
    EXPECT_EQ(accounts.AdminExtLength(), 4);
}

TEST_F(UserAccountsTest, AddGoesToEveryServerAndTheLastOneDecides)
{
    further = {u"10.0.0.2"_qs};
    Open();
    // First OK, last refuses: one notice, still adding with the empty entry.
    servers.Server(QString()).QueueCode(-1);
    // A code of -1 is acceptance and 0 is a refusal.
    servers.Server(u"10.0.0.2"_qs).QueueCode(0);
    // Adding appends an empty entry at index 2 and locks the list, so the selection cannot move
    // away from the unfinished account. The Delete and Apply buttons take on the roles of Cancel
    // and OK until the add succeeds or is cancelled.
    accounts.OnAdd();
    EXPECT_TRUE(accounts.Adding());
    EXPECT_EQ(view.m_names, (QStringList{u"admin"_qs, u"bob"_qs, QString()}));
    EXPECT_EQ(view.m_selected, 2);
    EXPECT_FALSE(view.m_enabled[IUserAccountsView::kList]);
    EXPECT_FALSE(view.m_enabled[IUserAccountsView::kAdd]);
    EXPECT_FALSE(view.m_readOnly[IUserAccountsView::kName]);
    EXPECT_EQ(view.m_texts[IUserAccountsView::kDelete], u"Cancel"_qs);
    EXPECT_EQ(view.m_texts[IUserAccountsView::kApply], u"OK"_qs);
    EXPECT_EQ(view.m_fields.permission, 4 | 8);
    view.m_fields.name = u"dave"_qs;
    view.m_fields.extension = u"203"_qs;
    view.m_fields.password = u"pw"_qs;
    accounts.OnApply();
    EXPECT_EQ(servers.m_visits, (QStringList{QString(), u"10.0.0.2"_qs}));
    const QString add = servers.Server(u"10.0.0.2"_qs).Requests().value(0);
    EXPECT_TRUE(add.startsWith(u"<ACTION>ADD_USER</ACTION><USER_NAME>dave</USER_NAME>"_qs));
    // Both servers must receive the identical command, or their accounts would drift apart.
    EXPECT_EQ(servers.Server(QString()).Requests().value(0), add);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{LoadString(IDS_ADD_USER_FAILED)});
    EXPECT_TRUE(accounts.Adding());
    EXPECT_EQ(view.m_names.value(2), QString());

    // First fails, last takes it: one notice, and the name is stored.
    boxes.Clear();
    servers.Server(QString()).QueueSilence();
    servers.Server(u"10.0.0.2"_qs).QueueCode(-1);
    // The typed fields are still in the view after the refusal, so the second attempt needs no new
    // input.
    accounts.OnApply();
    // The silent first server still causes a notice, though the last server's acceptance completes
    // the add.
    EXPECT_EQ(BoxTexts(), std::vector<QString>{LoadString(IDS_ADD_USER_FAILED)});
    EXPECT_FALSE(accounts.Adding());
    EXPECT_EQ(view.m_names, (QStringList{u"admin"_qs, u"bob"_qs, u"dave"_qs}));
    EXPECT_EQ(view.m_selected, 2);
    EXPECT_TRUE(view.m_readOnly[IUserAccountsView::kName]);
    EXPECT_TRUE(view.m_enabled[IUserAccountsView::kList]);
    EXPECT_EQ(view.m_texts[IUserAccountsView::kDelete], u"Delete User"_qs);
}

TEST_F(UserAccountsTest, CancelOfANewAccountRestoresTheList)
{
    Open();
    accounts.OnAdd();
    // Cancelling selects the first entry again and queries it, so its reply has to be ready.
    member.QueueText(Info(u"admin"_qs, u"200"_qs, 15, 0));
    // While an account is being added, this handler cancels and neither asks nor deletes.
    accounts.OnDelete();
    EXPECT_FALSE(accounts.Adding());
    EXPECT_EQ(view.m_names, (QStringList{u"admin"_qs, u"bob"_qs}));
    EXPECT_EQ(view.m_selected, 0);
    EXPECT_EQ(view.m_fields.name, u"admin"_qs);
    EXPECT_TRUE(servers.m_visits.isEmpty());
}

TEST_F(UserAccountsTest, DeleteAsksAndRemovesOnTheLastServer)
{
    further = {u"10.0.0.2"_qs};
    Open({u"admin"_qs, u"bob"_qs, u"carol"_qs});
    Select(1, Info(u"bob"_qs, u"201"_qs, 4, 0));
    boxes.QueueAnswer(IDNO);
    accounts.OnDelete();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, wformat(LoadString(IDS_DELETE_USER_ASK), u"bob"_qs));
    // The check above compares against the same string resource, so this one pins the wording the
    // user reads.
    EXPECT_TRUE(boxes.Boxes()[0].text.contains(u"delete user bob?"_qs));
    // MB_DEFBUTTON2 makes No the default button, so pressing Enter by reflex deletes nothing.
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    EXPECT_TRUE(servers.m_visits.isEmpty());

    boxes.Clear();
    boxes.QueueAnswer(IDYES);
    servers.Server(QString()).QueueCode(-1);
    servers.Server(u"10.0.0.2"_qs).QueueCode(-1);
    // After bob is removed, carol moves up to index 1 and is loaded in the same call.
    member.QueueText(Info(u"carol"_qs, u"202"_qs, 4, 0));
    accounts.OnDelete();
    const QString del = u"<ACTION>DELETE_USER</ACTION><USER_NAME>bob</USER_NAME>"_qs;
    EXPECT_EQ(servers.Server(QString()).Requests(), QStringList{del});
    EXPECT_EQ(servers.Server(u"10.0.0.2"_qs).Requests(), QStringList{del});
    EXPECT_EQ(view.m_names, (QStringList{u"admin"_qs, u"carol"_qs}));
    EXPECT_EQ(view.m_selected, 1); // the entry now at the same place
    EXPECT_EQ(view.m_fields.name, u"carol"_qs);

    // The last entry goes: the one before it is selected. A refusal on the last server keeps
    // the entry.
    servers.Server(QString()).QueueCode(-1);
    servers.Server(u"10.0.0.2"_qs).QueueCode(0);
    accounts.OnDelete();
    EXPECT_EQ(view.m_names, (QStringList{u"admin"_qs, u"carol"_qs}));
    // The confirmation question is recorded as well, so the failure notice is the last box and not
    // the only one.
    EXPECT_EQ(boxes.Boxes().back().text, LoadString(IDS_DELETE_USER_FAILED));
    servers.Server(QString()).QueueCode(-1);
    servers.Server(u"10.0.0.2"_qs).QueueCode(-1);
    // Removing index 1 of two entries leaves no entry at that place, so the selection falls back
    // to index 0 and "admin" is loaded.
    member.QueueText(Info(u"admin"_qs, u"200"_qs, 15, 0));
    accounts.OnDelete();
    EXPECT_EQ(view.m_names, QStringList{u"admin"_qs});
    EXPECT_EQ(view.m_selected, 0);
}

TEST_F(UserAccountsTest, ConnectionMessagesCloseTheDialog)
{
    // A lost login closes the dialog with IDOK and without a box; the other three end in IDCANCEL
    // with one box.
    const struct
    {
        const char *name;
        UINT message;
        WPARAM wParam;
        bool payload;
        int result;
        bool box;
    } cases[] = {
        {"lost", WM_LOGIN_THREAD_LOST, 0, false, IDOK, false},
        {"unanswered", WM_CMD_NO_REPLY, 0, false, IDCANCEL, true},
        {"refused list", WM_CMD_NETWORK_DATA, 0, false, IDCANCEL, true},
        {"empty list message", WM_USER_LIST_READY, 4, false, IDCANCEL, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AccountsView v;
        CFakeCommandConnection conn;
        CScriptedMessageSink sink;
        CUserAccounts a(v, conn, sink, login, nullptr, servers.Factory(), ShortAccountTimings());
        a.OnInitDialog();
        // The lParam of 0 means there is no payload, so even a list message with a valid version 4
        // counts as a failure.
        MSG msg(0, c.message, c.wParam, LPARAM(0));
        EXPECT_TRUE(a.OnMessage(msg));
        EXPECT_EQ(v.m_result, c.result);
        EXPECT_EQ(sink.Boxes().size(), c.box ? 1u : 0u);
        // Nothing more once it has closed.
        MSG again(0, WM_LOGIN_THREAD_LOST, 0, LPARAM(0));
        // False means the message was not taken. Together with the single end counted below, it
        // shows that a late message cannot close the dialog twice.
        EXPECT_FALSE(a.OnMessage(again));
        EXPECT_EQ(v.m_ends, 1);
    }
}

TEST_F(UserAccountsTest, UnansweredAccountKeepsThePreviousValues)
{
    Open();
    // Silence makes the query run into its time limit, unlike a refusal, which would be an answer.
    member.QueueSilence();
    accounts.OnSelChange(1);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{LoadString(IDS_USER_INFO_FAILED)});
    EXPECT_EQ(view.m_fields.name, u"admin"_qs);
    // The connection dropped itself after the wait: what it reports of that closes nothing.
    for (UINT message : {WM_CMD_NO_REPLY, WM_LOGIN_THREAD_LOST}) {
        MSG end(0, message, 0, LPARAM(0));
        // The messages are still reported as handled; they merely have no effect on the dialog.
        EXPECT_TRUE(accounts.OnMessage(end));
    }
    // 0 is neither IDOK nor IDCANCEL, so the dialog has not ended.
    EXPECT_EQ(view.m_result, 0);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    // Once an account loads again, a lost connection closes the dialog as before.
    Select(1, Info(u"bob"_qs, u"201"_qs, 4, 0));
    MSG lost(0, WM_LOGIN_THREAD_LOST, 0, LPARAM(0));
    EXPECT_TRUE(accounts.OnMessage(lost));
    // The successful load of bob ends the exception, so the same message that was ignored above
    // closes the dialog now.
    EXPECT_EQ(view.m_result, IDOK);
}

} // namespace
