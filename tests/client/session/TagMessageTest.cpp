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
