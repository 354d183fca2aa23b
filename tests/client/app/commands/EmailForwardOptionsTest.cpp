/*
 * Checks the e-mail forwarding settings from the server's tagged reply to the tagged request that
 * stores them again. A reply is parsed into an options object, whose SMTP address is split into
 * server, port and security. The object then decides field limits, which controls are enabled and
 * whether the input is valid. Load and Save run against a waiter that plays back scripted replies
 * and records each request, so the tests can compare the exact text sent.
 */
#include "FaxCommandsFixture.h"

#include "client/app/commands/EmailForwardOptions.h"
#include "client/app/commands/SmtpAddress.h"
#include "platform/ui/StringTable.h"

#include <gtest/gtest.h>

namespace {

// Loads the application's strings before each test, because messages from Validate and Save are
// compared here as literal text.
class EmailForwardOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033); }
};

// Parsing falls back to port 25 and an empty security, and turns the security name into upper
// case. Building is not a plain reverse: port 25 with no security gives the bare server name,
// while any other combination writes both parts, so 2525 with an empty security becomes
// "server:2525#None".
TEST_F(EmailForwardOptionsTest, SmtpAddressParsesAndBuilds)
{
    struct Parse
    {
        const char *text;
        const char *server;
        int port;
        const char *security;
    } parses[] = {
        {"mail.x.com:465#ssl", "mail.x.com", 465, "SSL"},
        {"mail.x.com:587", "mail.x.com", 587, ""},
        {"mail.x.com#tls", "mail.x.com", 25, "TLS"},
        {"mail.x.com", "mail.x.com", 25, ""},
        {"#ssl", "#ssl", 25, ""},  // a "#" in front is no separator
        {":25#x", ":25", 25, "X"}, // nor is a ":"
        {"", "", 25, ""},
    };
    for (const Parse &p : parses) {
        const SmtpAddress a = SmtpAddress::Parse(QLatin1String(p.text));
        EXPECT_EQ(a.server, QLatin1String(p.server)) << p.text;
        EXPECT_EQ(a.port, p.port) << p.text;
        EXPECT_EQ(a.security, QLatin1String(p.security)) << p.text;
    }

    struct Build
    {
        int port;
        const char *security;
        const char *text;
    } builds[] = {
        {25, "None", "server"},
        {25, "", "server"},
        {25, "SSL", "server:25#SSL"},
        {587, "TLS", "server:587#TLS"},
        {2525, "", "server:2525#None"},
    };
    for (const Build &b : builds)
        EXPECT_EQ((SmtpAddress{u"server"_qs, b.port, QLatin1String(b.security)}.Build()),
                  QLatin1String(b.text));
}

// EMAIL_OPT packs two settings into one number: the forwarding choice plus 4 for an own SMTP
// server. So 6 loads as forwarding 2 with ownSmtp set, and EmailOpt() puts the same 6 together
// again.
TEST_F(EmailForwardOptionsTest, UserInfoLoadsIntoTheFields)
{
    CEmailForwardOptions o;
    o.ParseUserInfo(u"<ACTION>GET_USER_INFO</ACTION><FEEDBACK>OK</FEEDBACK><VER>4</VER>"
                    "<SMTP_ADDR>smtp.x.com:465#ssl</SMTP_ADDR><SMTP_USER>ann</SMTP_USER>"
                    "<EMAIL_FROM>a@x.com</EMAIL_FROM><EMAIL_TO>b@x.com</EMAIL_TO>"
                    "<EMAIL_OPT>6</EMAIL_OPT>"_qs);
    EXPECT_EQ(o.version, 4);
    EXPECT_EQ(o.forwarding, 2);
    EXPECT_TRUE(o.ownSmtp);
    EXPECT_EQ(o.smtp.server, u"smtp.x.com"_qs);
    EXPECT_EQ(o.smtp.port, 465);
    EXPECT_EQ(o.smtp.security, u"SSL"_qs);
    EXPECT_EQ(o.smtpUser, u"ann"_qs);
    EXPECT_EQ(o.smtpPassword, u"******"_qs);
    EXPECT_EQ(o.emailTo, u"b@x.com"_qs);
    EXPECT_EQ(o.EmailOpt(), 6);

    // Parsing into the same object again shows that values from the first reply don't linger:
    // without a VER tag the version drops from 4 to 1, and the password placeholder is cleared.
    o.ParseUserInfo(u"<EMAIL_OPT>1</EMAIL_OPT>"_qs);
    EXPECT_EQ(o.version, 1);
    EXPECT_EQ(o.forwarding, 1);
    EXPECT_FALSE(o.ownSmtp);
    EXPECT_TRUE(o.smtpPassword.isEmpty()) << "no account, no stored password";
}

TEST_F(EmailForwardOptionsTest, VersionSetsLimitsAndEnabling)
{
    CEmailForwardOptions o;
    o.version = 3;
    const auto old = o.FieldLimits();
    EXPECT_EQ((std::vector<int>{old.emailFrom, old.emailTo, old.server, old.user, old.password}),
              (std::vector<int>{60, 60, 60, 30, 30}));
    o.version = 4;
    const auto now = o.FieldLimits();
    EXPECT_EQ((std::vector<int>{now.emailFrom, now.emailTo, now.server, now.user, now.password}),
              (std::vector<int>{128, 254, 128, 128, 128}));

    // The conditions build on each other: the choice needs forwarding other than 0, the SMTP
    // fields also need ownSmtp, and the port also needs a version above 2. The row {2, 2, true}
    // therefore enables everything but the port.
    struct Case
    {
        int version, forwarding;
        bool own;
        bool choice, smtp, port;
    } cases[] = {{4, 0, true, false, false, false},
                 {4, 1, false, true, false, false},
                 {4, 2, true, true, true, true},
                 {2, 2, true, true, true, false},
                 {3, 1, true, true, true, true}};
    for (const Case &c : cases) {
        o.version = c.version;
        o.forwarding = c.forwarding;
        o.ownSmtp = c.own;
        EXPECT_EQ(o.ChoiceEnabled(), c.choice);
        EXPECT_EQ(o.SmtpEnabled(), c.smtp);
        EXPECT_EQ(o.PortEnabled(), c.port) << c.version << c.forwarding << c.own;
    }
}

TEST_F(EmailForwardOptionsTest, ValidationRefusesSeparatorsAndPortsNoServerOpens)
{
    CEmailForwardOptions o;
    o.version = 4;
    o.forwarding = 2;
    o.ownSmtp = true;
    o.smtp.server = u"smtp.x.com"_qs;
    EXPECT_EQ(o.Validate(), QString());
    for (const char *bad : {"smtp.x.com:25", "smtp#ssl"}) {
        o.smtp.server = QLatin1String(bad);
        EXPECT_EQ(o.Validate(), u"Invalid char :#"_qs);
    }
    // The loop above leaves "smtp#ssl" behind, which would fail validation by itself and hide
    // whether the port is checked at all.
    o.smtp.server = u"smtp.x.com"_qs;
    for (int port : {0, 65536, 99999}) {
        o.smtp.port = port;
        EXPECT_FALSE(o.Validate().isEmpty()) << port;
    }
    // The highest port accepted; 65536 was refused just before.
    o.smtp.port = 65535;
    EXPECT_EQ(o.Validate(), QString());
}

TEST_F(EmailForwardOptionsTest, SaveTriesEveryServerAndNamesEachFailure)
{
    CEmailForwardOptions o;
    o.forwarding = 1;
    o.ownSmtp = true;
    o.smtp = {u"smtp.x.com"_qs, 587, u"TLS"_qs};
    o.smtpUser = u"ann"_qs;
    o.smtpPassword = u"******"_qs;
    o.emailFrom = u"a@x.com"_qs;
    o.emailTo = u"b@x.com"_qs;
    FakeWaiter waiter;
    // One reply per server, in order: answered with -1, answered with 0, and not sent. The first
    // and third each add a message, the second adds none, and a failure doesn't stop the servers
    // after it from being asked.
    waiter.script = {{CmdReply::Answered, -1, {}},
                     {CmdReply::Answered, 0, {}},
                     {CmdReply::SendFailed, 0, {}}};
    const QStringList failures = o.Save(waiter, {u"s1"_qs, u"s2"_qs, u"s3"_qs}, u"alice"_qs);
    EXPECT_EQ(failures,
              (QStringList{u"Failed to modify user information "_qs, u"Send command failed"_qs}));
    ASSERT_EQ(waiter.requests.size(), 3u);
    EXPECT_EQ(waiter.requests[2].first, u"s3"_qs);
    // The placeholder password goes out empty: the server keeps the stored one.
    EXPECT_EQ(waiter.requests[0].second,
              u"<ACTION>MODIFY_USER</ACTION><USER_NAME>alice</USER_NAME><EMAIL_OPT>5</EMAIL_OPT>"
              "<SMTP_ADDR>smtp.x.com:587#TLS</SMTP_ADDR><SMTP_USER>ann</SMTP_USER><SMTP_PWD>"
              "</SMTP_PWD><EMAIL_FROM>a@x.com</EMAIL_FROM><EMAIL_TO>b@x.com</EMAIL_TO>"_qs);

    // Emptied so that index 0 below is the request with the typed password, which goes out as it
    // is, unlike the placeholder.
    waiter.requests.clear();
    o.smtpPassword = u"secret"_qs;
    EXPECT_EQ(o.Save(waiter, {u"s1"_qs}, u"alice"_qs).size(), 1); // no reply
    EXPECT_TRUE(waiter.requests[0].second.contains(u"<SMTP_PWD>secret</SMTP_PWD>"_qs));
}

TEST_F(EmailForwardOptionsTest, LoadReportsWhatWentWrong)
{
    FakeWaiter waiter;
    CEmailForwardOptions o;
    // The four replies are used up by the four Load calls in turn. The third is answered with code
    // 0 but carries no text, and still gives the same error as no reply; success takes an answer
    // with user data in it.
    waiter.script = {{CmdReply::SendFailed, 0, {}},
                     {CmdReply::NoReply, 0, {}},
                     {CmdReply::Answered, 0, {}},
                     {CmdReply::Answered, 0, u"<EMAIL_OPT>2</EMAIL_OPT><VER>3</VER>"_qs}};
    EXPECT_EQ(o.Load(waiter, u"main"_qs, u"alice"_qs), 10022u);
    EXPECT_EQ(o.Load(waiter, u"main"_qs, u"alice"_qs), 10028u);
    EXPECT_EQ(o.Load(waiter, u"main"_qs, u"alice"_qs), 10028u); // refused
    EXPECT_EQ(o.Load(waiter, u"main"_qs, u"alice"_qs), 0u);
    EXPECT_EQ(o.forwarding, 2);
    EXPECT_EQ(o.version, 3);
    EXPECT_EQ(waiter.requests[0],
              std::make_pair(u"main"_qs,
                             u"<ACTION>GET_USER_INFO</ACTION><USER_NAME>alice</USER_NAME>"_qs));
}

} // namespace
