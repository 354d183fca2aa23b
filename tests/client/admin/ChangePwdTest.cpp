/*
 * Tests the password change dialog's logic without a window or a real server. A test puts the
 * typed values into a recording view, scripts the replies of fake servers and calls OnOK, then
 * reads back the boxes shown, the fields left, the requests sent and the stored password. The
 * local checks must pass before a server is visited. After that the servers are asked in turn, and
 * the last one settles whether the stored password changes.
 */
#include "AccountTestSupport.h"
#include "AdminTestViews.h"

#include "client/admin/AccountStrings.h"
#include "client/admin/AdminStrings.h"
#include "client/admin/ChangePwd.h"
#include "client/admin/ScriptedMessageSink.h"
#include "common/MD5.h"
#include "platform/ui/StringTable.h"

#include <gtest/gtest.h>

namespace {

// The fields serve both ways: a test fills them before OnOK, and what the dialog writes back
// through SetFields replaces them, so emptied fields can be checked afterwards.
class PwdView : public CRecordingView<IChangePwdView>
{
public:
    ChangePwdFields GetFields() const override { return m_fields; }
    void SetFields(const ChangePwdFields &fields) override { m_fields = fields; }
    ChangePwdFields m_fields;
};

// The result is the number of character classes present among lower case, upper case, digits and
// ASCII punctuation, or -1 below eight characters. "Abcdefg1" has three classes; an accented
// letter or a space adds length but no class, so eight accented letters give 0, not -1.
TEST(PasswordRuleTest, CountsClassesFromEightCharacters)
{
    const struct
    {
        const char16_t *password;
        int rule;
    } cases[] = {
        {u"Abc1", -1},
        {u"Abc1!xY", -1}, // seven, whatever it holds
        {u"abcdefgh", 1},
        {u"Abcdefg1", 3},
        {u"Abcdefg1!", 4},
        {u"abc defg", 1}, // a space counts for the length only
        {u"\u00e9\u00e8\u00e0\u00fc\u00f6\u00e4\u00df\u00e7", 0}, // accented letters alike
        {u"abcdefg\u00e9", 1},
        {u"ABCDEFGH", 1},
        {u"12345678", 1},
        {u"~!@#$%^&", 1},
        {u"*()_+{}|", 1},
        {u":\"<>?`-=", 1},
        {u"[]\\;',./", 1},
        {u"abcd1234", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.password).toStdString());
        EXPECT_EQ(CChangePwd::CheckPasswordRule(QString::fromUtf16(c.password)), c.rule);
    }
}

class ChangePwdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadClientStrings();
        // The login holds the password in its MD5String4 form, so the typed "old-pass" matches
        // only after the same conversion.
        login.m_stored = MD5String4(u"old-pass");
    }
    CChangePwd Make()
    {
        // The list of further servers is read when the dialog calls the function, not when it is
        // built; left empty, only the first server is asked.
        return CChangePwd(
            view, boxes, login, [this] { return further; }, servers.Factory(), ShortAccountTimings());
    }

    PwdView view;
    CScriptedMessageSink boxes;
    CRecordedLogin login;
    CFakeServers servers;
    QStringList further;
};

// The order shows where two faults meet: "short" against "other" reports the rule and not the
// mismatch, and a wrong current password is reported only once the new one meets the rule. A
// mismatch empties both new fields, a wrong password only the current one, and a broken rule none.
TEST_F(ChangePwdTest, ChecksInOrderAndEmptiesTheFieldsAtFault)
{
    const struct
    {
        const char16_t *current, *fresh, *repeat;
        // With 16 the new password must meet the remote access rule: ten lower-case letters fail
        // it, "Abcdefg1" passes. With 0 even "abc" gets as far as the later checks.
        int permission;
        UINT box;
        const char16_t *currentAfter, *freshAfter, *repeatAfter;
    } cases[] = {
        {u"", u"abc", u"abc", 0, IDS_PWD_EMPTY, u"", u"abc", u"abc"},
        {u"old-pass", u"abc", u"", 0, IDS_PWD_EMPTY, u"old-pass", u"abc", u""},
        // Remote access: the rule comes before the comparison.
        {u"old-pass",
         u"short",
         u"other",
         16,
         IDS_OWN_REMOTE_PWD_RULE,
         u"old-pass",
         u"short",
         u"other"},
        {u"old-pass",
         u"abcdefghij",
         u"abcdefghij",
         16,
         IDS_OWN_REMOTE_PWD_RULE,
         u"old-pass",
         u"abcdefghij",
         u"abcdefghij"},
        {u"old-pass", u"abc", u"abd", 0, IDS_PWD_MISMATCH, u"old-pass", u"", u""},
        {u"wrong", u"abc", u"abc", 0, IDS_PWD_WRONG, u"", u"abc", u"abc"},
        {u"wrong", u"Abcdefg1", u"Abcdefg1", 16, IDS_PWD_WRONG, u"", u"Abcdefg1", u"Abcdefg1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.fresh).toStdString());
        PwdView v;
        CScriptedMessageSink sink;
        login.m_permission = c.permission;
        // No list of further servers is given, as each case is expected to end at a local check.
        CChangePwd dlg(v, sink, login, nullptr, servers.Factory(), ShortAccountTimings());
        v.m_fields = {QString::fromUtf16(c.current),
                      QString::fromUtf16(c.fresh),
                      QString::fromUtf16(c.repeat)};
        dlg.OnOK();
        ASSERT_EQ(sink.Boxes().size(), 1u);
        EXPECT_EQ(sink.Boxes()[0].text, LoadString(c.box));
        EXPECT_EQ(sink.Boxes()[0].caption, u"Orvane Message"_qs);
        EXPECT_EQ(sink.Boxes()[0].flags, MB_ICONERROR);
        EXPECT_EQ(v.m_fields.current, QString::fromUtf16(c.currentAfter));
        EXPECT_EQ(v.m_fields.newPassword, QString::fromUtf16(c.freshAfter));
        EXPECT_EQ(v.m_fields.repeat, QString::fromUtf16(c.repeatAfter));
        EXPECT_EQ(v.m_result, 0); // stays open
    }
    // The fake servers are shared by all the cases, so this one check covers every failed attempt.
    EXPECT_TRUE(servers.m_visits.isEmpty());
}

TEST_F(ChangePwdTest, OneServerTakesTheNewPassword)
{
    // Code -1 is the success reply. It has to be queued before OnOK, which sends the request and
    // waits for the answer.
    servers.Server(QString()).QueueCode(-1);
    CChangePwd dlg = Make();
    view.m_fields = {u"old-pass"_qs, u"n3w"_qs, u"n3w"_qs};
    dlg.OnOK();
    const QString stored = MD5String4(u"n3w");
    ASSERT_EQ(stored.size(), 128);
    // The request carries the converted password, never the typed text, and the login must end up
    // with the same 128 characters.
    EXPECT_EQ(servers.Server(QString()).Requests(),
              QStringList{u"<ACTION>USER_PWD_MODIFY</ACTION><USER_NAME>bob</USER_NAME><USER_PWD>"_qs
                          + stored + u"</USER_PWD>"_qs});
    // The per-server connection reports to nobody and ends after its reply.
    EXPECT_EQ(servers.Server(QString()).Owner(), HWND(0));
    EXPECT_FALSE(servers.Server(QString()).KeepConnect());
    EXPECT_EQ(servers.Server(QString()).StopCount(), 1);
    EXPECT_EQ(servers.Server(QString()).LastStopBound(), 1000u);
    EXPECT_EQ(login.m_stored, stored);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadString(IDS_PWD_CHANGED));
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_ICONINFORMATION);
    EXPECT_EQ(view.m_result, IDOK);
}

// Turns a case's shorthand into a scripted reply. The shorthand is not the reply code: 1 queues
// code -1, while -1 queues silence.
void Play(CFakeCommandConnection &server, int answer)
{
    switch (answer) {
    case 1:
        server.QueueCode(-1);
        break;
    case 0:
        server.QueueCode(0);
        break;
    case -1:
        server.QueueSilence();
        break;
    default:
        server.QueueSendFailure();
    }
}

// A failure at the first server shows its box but doesn't stop the round, so the last server is
// still asked. The stored password follows the last answer alone: it stays as it was when the
// first accepts and the last refuses, and changes when the first is silent and the last accepts.
TEST_F(ChangePwdTest, OnlyTheLastServerDecidesAndTheDialogAlwaysCloses)
{
    const struct
    {
        const char *name;
        int first, last; // 1 OK, 0 refusal, -1 no reply, -2 no start
        std::vector<UINT> boxes;
        bool changed;
    } cases[] = {
        {"first ok, last refuses", 1, 0, {IDS_PWD_MODIFY_FAILED}, false},
        {"first silent, last ok", -1, 1, {IDS_PWD_MODIFY_FAILED, IDS_PWD_CHANGED}, true},
        {"first cannot start, last ok", -2, 1, {IDS_SEND_CMD_FAILED, IDS_PWD_CHANGED}, true},
        {"last cannot start", 1, -2, {IDS_SEND_CMD_FAILED}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh servers, view, sink and login for each case, so counts of visits, stops and
        // changes start from zero.
        CFakeServers two;
        Play(two.Server(QString()), c.first);
        Play(two.Server(u"10.0.0.2"_qs), c.last);
        PwdView v;
        CScriptedMessageSink sink;
        CRecordedLogin who;
        who.m_stored = MD5String4(u"old-pass");
        const QString before = who.m_stored;
        CChangePwd dlg(
            v,
            sink,
            who,
            [] { return QStringList{u"10.0.0.2"_qs}; },
            two.Factory(),
            ShortAccountTimings());
        v.m_fields = {u"old-pass"_qs, u"n3w"_qs, u"n3w"_qs};
        dlg.OnOK();
        EXPECT_EQ(two.m_visits, (QStringList{QString(), u"10.0.0.2"_qs}));
        // Box texts are turned back into string ids in the order shown, so the comparison checks
        // the sequence as well as the set.
        std::vector<UINT> shown;
        for (const auto &b : sink.Boxes()) {
            for (UINT id : {IDS_PWD_MODIFY_FAILED, IDS_PWD_CHANGED, IDS_SEND_CMD_FAILED}) {
                if (b.text == LoadString(id))
                    shown.push_back(id);
            }
        }
        EXPECT_EQ(shown, c.boxes);
        EXPECT_EQ(who.m_changes, c.changed ? 1 : 0);
        EXPECT_EQ(who.m_stored == before, !c.changed);
        // The dialog closes with IDOK even when the change failed; the boxes alone tell the user
        // the outcome.
        EXPECT_EQ(v.m_result, IDOK);
        // Each server's connection was stopped, whatever it answered.
        EXPECT_EQ(two.Server(QString()).StopCount(), 1);
        EXPECT_EQ(two.Server(u"10.0.0.2"_qs).StopCount(), 1);
    }
}

} // namespace
