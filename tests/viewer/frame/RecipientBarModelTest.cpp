/*
 * Checks how the recipient bar model takes fax parameters in, hands them out again, and gets
 * recipients through its host. SetParams corrects header values and fills the bar's strings;
 * GetParams writes them back, cutting long remarks. OnButtonContacts either runs the picker or
 * offers to start the client, depending on what the host reports about the login. The fake host
 * logs these calls and the message box spy supplies the answers.
 */
#include "viewer/frame/RecipientBarModel.h"

#include "viewer/core/FaxSendParams.h"

#include "platform/text/Utf16Field.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using namespace FaxHeaderField;

namespace {

// Separates three login states: no login, a login with an empty account, and a login with a name.
// The log holds the calls that reach contacts, picker or client, in order.
class FakeBarHost : public IRecipientBarHost
{
public:
    bool ReadUserInfo(QString *account) override
    {
        if (!m_loggedIn)
            return false;
        *account = m_account;
        return true;
    }
    QStringList LoadContacts(const QString &account) override
    {
        m_log << u"contacts "_qs + account;
        return {u"Anna <1>"_qs};
    }
    bool PickRecipients(const QString &account, QString *picked) override
    {
        // The text is written even when the pick is refused, so a model that ignored the return
        // value would be caught.
        m_log << u"pick "_qs + account;
        *picked = m_picked;
        return m_pickOk;
    }
    bool StartClient(const QString &parameters, int showCommand) override
    {
        m_log << QStringLiteral("start '%1' %2").arg(parameters).arg(showCommand);
        return true;
    }
    HWND MainWindow() const override { return 4242; }
    void SetPendingClientAction(const QString &action) override { m_pending = action; }

    bool m_loggedIn = false;
    QString m_account;
    QString m_picked = u"Bob <2>;"_qs;
    bool m_pickOk = true;
    QStringList m_log;
    QString m_pending;
};

TEST(RecipientBarModel, SetParamsNormalises)
{
    struct Case
    {
        int priority, dialTotal, retry;
        int wantPriority, wantDialTotal, wantRetry;
    };
    // Given values first, wanted values after. A priority outside 1 to 4 becomes 2, as with 0, 5
    // and -1; a dial total of 0 becomes 3 and a retry time of 0 becomes 1. Other values pass
    // unchanged, up to 200 and 60 here.
    const Case cases[] = {
        {0, 0, 0, 2, 3, 1},
        {5, 7, 9, 2, 7, 9},
        {1, 1, 60, 1, 1, 60},
        {4, 200, 2, 4, 200, 2},
        {-1, 3, 1, 2, 3, 1},
    };
    for (const Case &c : cases) {
        FAX_HEADER h;
        CFaxSendParams::SetInt(&h, Priority, c.priority);
        CFaxSendParams::SetInt(&h, DialTotal, c.dialTotal);
        CFaxSendParams::SetInt(&h, DialRetryTime, c.retry);
        WriteUtf16Field(h.bytes + Remark, RemarkText, u"hello");
        CRecipientBarModel bar;
        bar.SetParams(h, u"123"_qs);
        EXPECT_EQ(CFaxSendParams::Int(bar.m_header, Priority), c.wantPriority);
        EXPECT_EQ(CFaxSendParams::Int(bar.m_header, DialTotal), c.wantDialTotal);
        EXPECT_EQ(CFaxSendParams::Int(bar.m_header, DialRetryTime), c.wantRetry);
        EXPECT_EQ(bar.m_strRemark, u"hello"_qs);
        EXPECT_EQ(bar.m_strRecipients, u"123"_qs);
    }
}

TEST(RecipientBarModel, GetParamsCutsTheRemarkAndFixesQuality)
{
    CRecipientBarModel bar;
    FAX_HEADER h;
    // SetParams also leaves a dial total that is not 0, without which GetParams would hand out no
    // recipients.
    bar.SetParams(h, QString());
    bar.m_strRecipients = u"123;456"_qs;

    // 120 characters is the longest remark kept whole. With 121 or 500 characters the first 120
    // stay and three dots follow, so the stored text is 123 long.
    const QString r120(120, u'r');
    for (const auto &[remark, want] :
         {std::pair{r120, r120},
          std::pair{r120 + u'x', r120 + u"..."_qs},
          std::pair{QString(500, u'y'), QString(120, u'y') + u"..."_qs}}) {
        bar.m_strRemark = remark;
        FAX_HEADER out;
        QString recipients;
        bar.GetParams(&out, &recipients);
        EXPECT_EQ(ReadUtf16Field(out.bytes + Remark, RemarkText), want);
        // A quality that was not set goes out as 1; the 2 set further down stays 2.
        EXPECT_EQ(CFaxSendParams::Int(out, FaxQuality), 1);
        EXPECT_EQ(recipients, u"123;456"_qs);
    }
    // Without a dial total there are no recipients.
    CFaxSendParams::SetInt(&bar.m_header, DialTotal, 0);
    CFaxSendParams::SetInt(&bar.m_header, FaxQuality, 2);
    FAX_HEADER out;
    // Starts with old text to prove that GetParams empties the string and does not merely leave it
    // alone.
    QString recipients = u"old"_qs;
    bar.GetParams(&out, &recipients);
    EXPECT_EQ(recipients, QString());
    EXPECT_EQ(CFaxSendParams::Int(out, FaxQuality), 2);
}

TEST(RecipientBarModel, MergePicked)
{
    // This character counts as blank at the front of the list: blanks and the stray before "12"
    // are dropped, and a list of nothing else counts as empty.
    const QString stray = QString(QChar(0x00A1));
    // A semicolon is put between old and picked recipients only when the old list is not empty and
    // does not already end with one.
    EXPECT_EQ(CRecipientBarModel::MergePicked(u"123"_qs, u"Bob <2>;"_qs), u"123;Bob <2>;"_qs);
    EXPECT_EQ(CRecipientBarModel::MergePicked(u"123;"_qs, u"Bob <2>;"_qs), u"123;Bob <2>;"_qs);
    EXPECT_EQ(CRecipientBarModel::MergePicked(QString(), u"Bob <2>;"_qs), u"Bob <2>;"_qs);
    EXPECT_EQ(CRecipientBarModel::MergePicked(u"  "_qs + stray + u" 12"_qs, u"B;"_qs), u"12;B;"_qs);
    EXPECT_EQ(CRecipientBarModel::MergePicked(u" "_qs + stray, u"B;"_qs), u"B;"_qs);
}

class RecipientBarLogin : public ::testing::Test
{
protected:
    void SetUp() override { LoadAppStrings(BuildBinFolder(), QStringLiteral("Lintrel"), 1033); }
    CMessageBoxSpy m_boxes;
    FakeBarHost m_host;
    CRecipientBarModel m_bar;
};

TEST_F(RecipientBarLogin, LoggedInRunsThePicker)
{
    m_host.m_loggedIn = true;
    m_host.m_account = u"alice"_qs;
    m_bar.m_strRecipients = u"123"_qs;
    m_bar.OnButtonContacts(m_host);
    EXPECT_EQ(m_bar.m_strRecipients, u"123;Bob <2>;"_qs);
    EXPECT_EQ(m_host.m_log, QStringList{u"pick alice"_qs});
    EXPECT_EQ(m_boxes.Count(), 0u);

    // A refused pick leaves the recipients as the first pick made them.
    m_host.m_pickOk = false;
    m_bar.OnButtonContacts(m_host);
    EXPECT_EQ(m_bar.m_strRecipients, u"123;Bob <2>;"_qs);
}

TEST_F(RecipientBarLogin, ClientWithoutAccountIsStartedPlain)
{
    // Logged in with an empty account: the client is running but nobody has signed in, so the
    // picker cannot be used yet.
    m_host.m_loggedIn = true;
    m_boxes.QueueAnswer(IDNO);
    m_bar.OnButtonContacts(m_host);
    EXPECT_TRUE(m_host.m_log.isEmpty());
    m_boxes.QueueAnswer(IDYES);
    m_bar.OnButtonContacts(m_host);
    // The client gets no window handle and no action is left pending, so the picker does not
    // follow by itself.
    EXPECT_EQ(m_host.m_log, QStringList{u"start '' 1"_qs});
    EXPECT_EQ(m_host.m_pending, QString());
    const auto calls = m_boxes.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text, u"To use this function, you need to login. Login now?"_qs);
    EXPECT_EQ(calls[1].caption, u"Orvane Message"_qs);
    // The second button, No, is the default here, so pressing Enter does not start a login.
    EXPECT_EQ(calls[1].flags, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
}

TEST_F(RecipientBarLogin, NoClientIsStartedWithTheHandleAndThePickerWaits)
{
    m_boxes.QueueAnswer(IDYES);
    m_bar.OnButtonContacts(m_host);
    EXPECT_EQ(m_host.m_log, QStringList{u"start '4242' 2"_qs});
    // The pending name is what the frame acts on when the client reports that it is ready; it then
    // opens the contacts.
    EXPECT_EQ(m_host.m_pending, u"OnButtonContacts"_qs);
    EXPECT_EQ(m_boxes.Calls().at(0).flags, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(RecipientBarLogin, CandidatesOnlyForALoggedInAccount)
{
    EXPECT_TRUE(CRecipientBarModel::ContactCandidates(m_host).isEmpty());
    m_host.m_loggedIn = true;
    EXPECT_TRUE(CRecipientBarModel::ContactCandidates(m_host).isEmpty());
    m_host.m_account = u"alice"_qs;
    EXPECT_EQ(CRecipientBarModel::ContactCandidates(m_host), QStringList{u"Anna <1>"_qs});
    // One entry for three calls: without a login or an account the host is not asked for contacts.
    EXPECT_EQ(m_host.m_log, QStringList{u"contacts alice"_qs});
}

} // namespace
