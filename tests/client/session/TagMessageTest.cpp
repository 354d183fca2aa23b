#include "client/session/TagMessage.h"

#include <gtest/gtest.h>

TEST(TagMessage, LoginAsEachSideSendsIt)
{
    // The connection threads name their service; the login dialog names none.
    EXPECT_EQ(CTagMessage::Login(u"alice"_qs, u"0f"_qs, u"ORVANE_CMD"_qs).Text(),
              u"<ACTION>LOGIN</ACTION><USERNAME>alice</USERNAME><PASSWORD>0f</PASSWORD>"
              "<SERVICE>ORVANE_CMD</SERVICE>"_qs);
    EXPECT_EQ(CTagMessage::Login(u"alice"_qs, u"0f"_qs, QString()).Text(),
              u"<ACTION>LOGIN</ACTION><USERNAME>alice</USERNAME><PASSWORD>0f</PASSWORD>"_qs);
    // A name that would add an element of its own is never sent.
    EXPECT_FALSE(
        CTagMessage::Login(u"x</USERNAME><USERNAME>admin"_qs, u"0f"_qs, u"ORVANE_CMD"_qs).Text());
}

TEST(TagMessage, ValuesAreRefusedOnlyForAngleBrackets)
{
    struct Case
    {
        QString value;
        bool safe;
    };
    const Case cases[] = {
        {QString(), true},
        {u"a & b \"c\" 'd' /e"_qs, true},
        {u"\u00e9\u4e2d"_qs, true},
        {u"<"_qs, false},
        {u"a>b"_qs, false},
        {u"</X>"_qs, false},
    };
    for (const Case &c : cases) {
        const std::optional<QString> text
            = CTagMessage(u"A").Add(u"X", c.value).Add(u"N", -7).Text();
        ASSERT_EQ(text.has_value(), c.safe) << c.value.toStdString();
        if (text) {
            EXPECT_EQ(*text, u"<ACTION>A</ACTION><X>"_qs + c.value + u"</X><N>-7</N>"_qs);
            EXPECT_EQ(CTagMessage::GetValue(*text, u"x"), c.value);
        }
    }
    // A refused value spoils the whole message, whatever follows it.
    EXPECT_FALSE(CTagMessage(u"A").Add(u"X", u"<"_qs).Add(u"Y", u"fine"_qs).Text());
}

TEST(TagMessage, EmptyAndMissingElementsAreToldApartOnlyOnRequest)
{
    bool found = true;
    EXPECT_EQ(CTagMessage::GetValue(u"<A></A>"_qs, u"A", &found), QString());
    EXPECT_TRUE(found);
    EXPECT_EQ(CTagMessage::GetValue(u"<A></A>"_qs, u"B", &found), QString());
    EXPECT_FALSE(found);
    EXPECT_EQ(CTagMessage::GetValue(u"</A><A>"_qs, u"A", &found), QString());
    EXPECT_FALSE(found);
}

TEST(TagMessage, SeveralTagsInOnePassReadAsEachOneAlone)
{
    // Tags that share their first letters, or an element that starts inside another's name,
    // must not hide each other; names match without case, unit by unit (the Kelvin sign
    // lowers to an ASCII letter).
    const QStringView tags[] = {u"CID", u"CHECKED_ID", u"LINE", u"K"};
    struct Case
    {
        QString text;
        QString values[4]; // as tags; "-" for missing
    };
    const Case cases[] = {
        {u"<CHECKED_ID>7</CHECKED_ID><CID>1</CID><LINE>2</LINE>"_qs,
         {u"1"_qs, u"7"_qs, u"2"_qs, u"-"_qs}},
        {u"<cid>5</Cid><Line></LINE>"_qs, {u"5"_qs, u"-"_qs, QString(), u"-"_qs}},
        {u"<CID><CID>1</CID></CID>"_qs, {u"<CID>1"_qs, u"-"_qs, u"-"_qs, u"-"_qs}},
        {u"</CID><CID>1</CID>"_qs, {u"-"_qs, u"-"_qs, u"-"_qs, u"-"_qs}},
        {u"<<CID>>x<</CID><CID >y</CID"_qs, {u">x<"_qs, u"-"_qs, u"-"_qs, u"-"_qs}},
        {u"<lInE>3</line><\u212A>k</k>"_qs, {u"-"_qs, u"-"_qs, u"3"_qs, u"k"_qs}},
        {u"<CHECKED_ID>9</CID>"_qs, {u"-"_qs, u"-"_qs, u"-"_qs, u"-"_qs}},
    };
    for (const Case &c : cases) {
        CTagMessage::Element found[4];
        CTagMessage::FindElements(c.text, tags, found);
        for (int i = 0; i < 4; ++i) {
            bool present = false;
            const QString alone = CTagMessage::GetValue(c.text, tags[i], &present);
            const QString together = CTagMessage::ValueOf(c.text, tags[i], found[i]).toString();
            const QString expected = c.values[i] == u"-" ? QString() : c.values[i];
            EXPECT_EQ(present, c.values[i] != u"-") << c.text.toStdString() << " " << i;
            EXPECT_EQ(alone, expected) << c.text.toStdString() << " " << i;
            EXPECT_EQ(together, expected) << c.text.toStdString() << " " << i;
        }
    }
}
