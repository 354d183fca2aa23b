#include "client/app/send/FaxNumberParser.h"
#include "client/app/send/FailReasonText.h"
#include "client/app/send/ServerBusyScore.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase
{
    const char16_t *input;
    bool ok;
    const char16_t *receiver;
    const char16_t *phone;
    const char16_t *rest;
};

TEST(FaxNumberParser, TakesOneEntryAndNormalisesIt)
{
    const ParseCase cases[] = {
        {u"Ann <010-6543 2100 ext 12>;Bob <6666>",
         true,
         u"Ann",
         u"010,,,,65432100,,,,12",
         u"Bob <6666>"},
        {u"+86 (10) 1234", true, u"", u"86,,,,101234", u""},
        {u"12a3", false, u"", u"", u""},
        {u"  ;；\u30000456", true, u"", u"0456", u""},
        {u"Li《８８８＃》", true, u"Li", u"888#", u""},
        {u"<>", false, u"", u"", u""},
        {u"  \u3000Zhang San \u3000〈0１2,*#〉；rest", true, u"Zhang San", u"012,*#", u"rest"},
        // Words that contain other words go first; "ＥＸＴ" only in full-width capitals.
        {u"1转分机2", true, u"", u"1,,,,2", u""},
        {u"1分机2转3", true, u"", u"1,,,,2,,,,3", u""},
        {u"1ＥＸＴ2", true, u"", u"1,,,,2", u""},
        {u"1ｅｘｔ2", false, u"", u"", u""},
        {u"1分(机2", false, u"", u"", u""},
        {u"1e-xt2", false, u"", u"", u""},
        // Extension words in any case of ASCII letters are replaced, never sent as letters.
        {u"123 EXT 45", true, u"", u"123,,,,45", u""},
        {u"123 eXt 45", true, u"", u"123,,,,45", u""},
        // Nothing but pauses is no number.
        {u"ext", false, u"", u"", u""},
        {u"+-", false, u"", u"", u""},
        {u"Ann <->;9", false, u"", u"", u"9"},
        // The header field takes 31 units: a longer dial string is refused, a longer name cut.
        {u"1234567890123456789012345678901", true, u"", u"1234567890123456789012345678901", u""},
        {u"12345678901234567890123456789012", false, u"", u"", u""},
        {u"1-2-3-4-5-6-7-8", false, u"", u"", u""},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh <5>",
         true,
         u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde",
         u"5",
         u""},
        {u"", false, u"", u"", u""},
        {u" ; ；", false, u"", u"", u""},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.input).toStdString());
        QString input = QString::fromUtf16(c.input);
        QString receiver, phone;
        EXPECT_EQ(CheckFaxNumber(input, &receiver, &phone), c.ok);
        EXPECT_EQ(input, QString::fromUtf16(c.rest));
        if (c.ok) {
            EXPECT_EQ(receiver, QString::fromUtf16(c.receiver));
            EXPECT_EQ(phone, QString::fromUtf16(c.phone));
        }
    }
}

TEST(FaxNumberParser, EveryCallShortensTheInput)
{
    // A caller loops until the input is empty; bad entries must be consumed too.
    for (QString input : {u";;<>;x;12a3;；;  "_qs, u"a<b>c<d>;<<;>>"_qs, u"\u3000"_qs}) {
        int calls = 0;
        while (!input.isEmpty() && calls < 100) {
            const qsizetype before = input.size();
            CheckFaxNumber(input, nullptr, nullptr);
            ASSERT_LT(input.size(), before);
            ++calls;
        }
        EXPECT_TRUE(input.isEmpty());
    }
}

TEST(ServerBusyScore, DigitsAreClampedToTheirFields)
{
    struct Case
    {
        ServerBusy busy;
        int score;
    };
    const Case cases[] = {
        {{2, 1, 40, 5, 100, 30}, 200283},
        {{0, 0, 0, 0, 100, 100}, 1000000099},
        {{1, 0, 0, 200000, 100, 0}, 999900090},
        {{1, 9, 100000, 0, 100, 0}, 99900},
        // Negative figures count as 0 and never put a sign into the text.
        {{1, -5, -40, -5, 100, -30}, 90},
        {{1, 20, 0, 0, 100, 250}, 9},
        // No disk reported: the worst disk digit.
        {{1, 9, 0, 0, 0, 50}, 9},
        {{1, 9, 0, 0, -1, 50}, 9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ServerBusyScore(c.busy), c.score) << c.busy.lineSend << ' ' << c.busy.queueBefore;
    // A server without a sending line loses to every server with one.
    EXPECT_GT(ServerBusyScore({0, 9, 0, 0, 100, 0}), ServerBusyScore({1, 0, 99990, 9999, 100, 100}));
}

TEST(ServerBusyScore, ReplyNeedsLineTotal)
{
    const auto busy = ParseServerBusyReply(
        u"<ACTION>GET_SERVER_BUSY</ACTION><FEEDBACK>OK</FEEDBACK><LINE_TOTAL>4</LINE_TOTAL>"
        "<LINE_SEND>2</LINE_SEND><LINE_IDLE>1</LINE_IDLE><QUEUE_TOTAL>40</QUEUE_TOTAL>"
        "<QUEUE_BEFORE>5</QUEUE_BEFORE><SPACE_ALL>100.5</SPACE_ALL><SPACE_FREE>30.2</SPACE_FREE>"_qs);
    ASSERT_TRUE(busy);
    EXPECT_EQ(ServerBusyScore(*busy), 200283);
    EXPECT_FALSE(ParseServerBusyReply(u"<FEEDBACK>OK</FEEDBACK><LINE_SEND>2</LINE_SEND>"_qs));
    EXPECT_FALSE(ParseServerBusyReply(u"<LINE_TOTAL></LINE_TOTAL>"_qs));
}

TEST(FailReasonText, ExactMatchesOnly)
{
    LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    EXPECT_EQ(FailReasonText(u"Timeout in send/receive"_qs), u"Send/receive timeout"_qs);
    EXPECT_EQ(FailReasonText(u"Error reading TIFF file"_qs), u"Error reading fax file"_qs);
    EXPECT_EQ(FailReasonText(u"busy"_qs), u"busy"_qs);
    EXPECT_EQ(FailReasonText(u"Timeout in send/receive "_qs), u"Timeout in send/receive "_qs);
}

} // namespace
