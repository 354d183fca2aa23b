/*
 * Runs CPubSmtp against a recording view, a scripted connection and a scripted message sink, so no
 * window or server takes part. A test queues the connection's answer first, then calls
 * OnInitDialog or OnApply, which uses that answer before it returns. What the dialog did is then
 * read from three places: the requests the connection recorded, the boxes the sink recorded, and
 * the fields, limits, buttons and result kept by the view.
 */
#include "AdminTestViews.h"

#include "client/admin/FakeCommandConnection.h"
#include "client/admin/PubSmtp.h"
#include "client/admin/ScriptedMessageSink.h"

#include <gtest/gtest.h>

namespace {

// SetFields and GetFields share m_fields, so a test can read what loading put in the form, or
// assign m_fields directly to stand for what the user typed.
class SmtpView : public CRecordingView<IPubSmtpView>
{
public:
    void SetFields(const PubSmtpFields &fields) override { m_fields = fields; }
    PubSmtpFields GetFields() const override { return m_fields; }
    void SetLimits(int a, int b) override
    {
        m_limitA = a;
        m_limitB = b;
    }
    PubSmtpFields m_fields;
    int m_limitA = 0;
    int m_limitB = 0;
};

AdminTimings PubSmtpTimings()
{
    AdminTimings t;
    t.plainWaitMs = 100;
    t.syncWaitMs = 200;
    return t;
}

// A null ver leaves the VER element out, while an empty one gives <VER></VER>; isNull() tells the
// two apart where isEmpty() would not. A null user still gives an empty SMTP_USER element.
QString Reply(const QString &user, const QString &ver)
{
    QString text = QStringLiteral("<ACTION>GET_PUB_SMTP_SETTING</ACTION><FEEDBACK>OK</FEEDBACK>"
                                  "<SMTP_ADDR>smtp.example.org</SMTP_ADDR><SMTP_USER>%1</SMTP_USER>"
                                  "<EMAIL_ADDR_FROM>fax@example.org</EMAIL_ADDR_FROM>")
                       .arg(user);
    if (!ver.isNull())
        text += QStringLiteral("<VER>%1</VER>").arg(ver);
    return text;
}

class PubSmtpTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadClientStrings(); }

    SmtpView view;
    CFakeCommandConnection connection;
    CScriptedMessageSink boxes;
    // Declared after the view, connection and sink it is given, because members are constructed in
    // the order of their declaration.
    CPubSmtp smtp{view, connection, boxes, PubSmtpTimings()};
};

TEST_F(PubSmtpTest, LoadFillsFieldsAndLimitsByVersion)
{
    const struct
    {
        const char *ver; // null: no VER element
        // Versions 4 and 12 get limits of 128 and 128; version 3, an empty version and a missing
        // one get 60 and 30. The "12" case shows that the version is compared as a number: as
        // text, "12" would sort before "4" and get the small limits.
        int a, b;
    } cases[] = {{"4", 128, 128}, {"3", 60, 30}, {"", 60, 30}, {nullptr, 60, 30}, {"12", 128, 128}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ver ? c.ver : "(none)");
        // Each case has its own view and dialog, so limits set by an earlier case cannot make a
        // later one pass.
        SmtpView v;
        CFakeCommandConnection conn;
        CScriptedMessageSink sink;
        CPubSmtp s(v, conn, sink, PubSmtpTimings());
        // A null ver must become a null QString here, since fromUtf8("") gives an empty string
        // that is not null and Reply would add the element.
        conn.QueueText(
            Reply(QStringLiteral("mailer"), c.ver ? QString::fromUtf8(c.ver) : QString()));
        ASSERT_TRUE(s.OnInitDialog());
        EXPECT_EQ(conn.Requests(),
                  QStringList{QStringLiteral("<ACTION>GET_PUB_SMTP_SETTING</ACTION>")});
        EXPECT_EQ(v.m_limitA, c.a);
        EXPECT_EQ(v.m_limitB, c.b);
        EXPECT_EQ(v.m_fields.server, QStringLiteral("smtp.example.org"));
        EXPECT_EQ(v.m_fields.account, QStringLiteral("mailer"));
        // The reply carries no password. The asterisks are a placeholder shown because the reply
        // names an account.
        EXPECT_EQ(v.m_fields.password, QStringLiteral("******"));
        EXPECT_EQ(v.m_fields.from, QStringLiteral("fax@example.org"));
        EXPECT_TRUE(sink.Boxes().empty());
    }
}

TEST_F(PubSmtpTest, NoAccountNoPlaceholder)
{
    connection.QueueText(Reply(QString(), QStringLiteral("4")));
    ASSERT_TRUE(smtp.OnInitDialog());
    EXPECT_TRUE(view.m_fields.password.isEmpty());
}

TEST_F(PubSmtpTest, LoadFailuresCloseTheDialog)
{
    // No reply: the text and the close.
    connection.QueueSilence();
    EXPECT_FALSE(smtp.OnInitDialog());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Failed to get public SMTP settings"));
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_ICONERROR);
    EXPECT_EQ(view.m_result, IDCANCEL);

    // No connection: "Send command failed", and no empty form to apply over the settings.
    SmtpView v;
    CFakeCommandConnection conn;
    CScriptedMessageSink sink;
    CPubSmtp s(v, conn, sink, PubSmtpTimings());
    // Unlike the silence above, the request does not even start. The text of the box differs, but
    // the dialog closes with IDCANCEL in both cases.
    conn.QueueSendFailure();
    EXPECT_FALSE(s.OnInitDialog());
    ASSERT_EQ(sink.Boxes().size(), 1u);
    EXPECT_EQ(sink.Boxes()[0].text, QStringLiteral("Send command failed"));
    EXPECT_EQ(v.m_result, IDCANCEL);
}

TEST(PubSmtpPassword, AsterisksOnlyKeepTheServersPassword)
{
    const struct
    {
        // A field of asterisks alone, of whatever length, is sent as an empty password. One other
        // character is enough to have the text sent as typed, so "a*b" and "*secret" keep their
        // asterisks.
        const char *field, *sent;
    } cases[] = {{"", ""},
                 {"******", ""},
                 {"***", ""},
                 {"a*b", "a*b"},
                 {"*secret", "*secret"},
                 {"plain", "plain"}};
    for (const auto &c : cases)
        EXPECT_EQ(CPubSmtp::PasswordValue(QString::fromUtf8(c.field)), QString::fromUtf8(c.sent))
            << c.field;
}

TEST_F(PubSmtpTest, ApplySendsTheFieldsInTheServersOrder)
{
    view.m_fields
        = {QStringLiteral("s"), QStringLiteral("u"), QStringLiteral("******"), QStringLiteral("f")};
    // An answer of -1 counts as success; ApplyFailures below uses 0 for a refusal.
    connection.QueueCode(-1);
    smtp.OnApply();
    // The whole request is compared as one string, so the order of the elements counts, with
    // SMTP_PWD last. The placeholder from the form arrives as an empty SMTP_PWD.
    EXPECT_EQ(connection.Requests(),
              QStringList{QStringLiteral(
                  "<ACTION>SET_PUB_SMTP_SETTING</ACTION><SMTP_ADDR>s</SMTP_ADDR><SMTP_USER>u</"
                  "SMTP_USER><EMAIL_ADDR_FROM>f</EMAIL_ADDR_FROM><SMTP_PWD></SMTP_PWD>")});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Public SMTP settings applied"));
    EXPECT_EQ(boxes.Boxes()[0].flags, MB_OK);
    // The two checks belong together: the button was disabled at some point during the request and
    // is enabled again at the end.
    EXPECT_TRUE(view.m_disabledOnce[IPubSmtpView::kApply]);
    EXPECT_TRUE(view.m_enabled[IPubSmtpView::kApply]);
    EXPECT_EQ(view.m_result, 0); // stays open
}

TEST_F(PubSmtpTest, ApplyFailures)
{
    view.m_fields
        = {QStringLiteral("s"), QStringLiteral("u"), QStringLiteral("pw"), QStringLiteral("f")};
    // Three failures in a row on one dialog: a refusal, then silence, then a value with tags in
    // it. Each leaves the dialog open and usable for the next.
    connection.QueueCode(0);
    smtp.OnApply();
    connection.QueueSilence();
    smtp.OnApply();
    // A value that would break the tagged request is never sent.
    view.m_fields.server = QStringLiteral("a</SMTP_ADDR><X>");
    smtp.OnApply();
    // Three applies but two requests, since the third value is turned down before anything reaches
    // the connection. It still raises the same box as the other two.
    EXPECT_EQ(connection.Requests().size(), 2);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    for (const auto &box : boxes.Boxes()) {
        EXPECT_EQ(box.text, QStringLiteral("Apply public SMTP settings failed"));
        EXPECT_EQ(box.flags, MB_ICONERROR);
    }
    EXPECT_EQ(view.m_result, 0);
}

} // namespace
