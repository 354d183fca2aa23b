#include "viewer/frame/AutoCompleteCore.h"

#include <gtest/gtest.h>

namespace {

const QString kSeparators = QStringLiteral(";") + QChar(0x00A3) + QChar(0x00BB);

CAutoCompleteCore Recipients(const QStringList &candidates)
{
    CAutoCompleteCore core;
    core.SetMode(CAutoCompleteCore::ModeToken | CAutoCompleteCore::ModeContains);
    core.SetSeparators(kSeparators);
    core.SetCandidates(candidates);
    return core;
}

TEST(AutoCompleteCore, TokenBoundsStopAtEverySeparator)
{
    struct Case
    {
        QString text;
        int caret;
        int start;
        int end;
    };
    const QString pound = QString(QChar(0x00A3));
    const QString guillemet = QString(QChar(0x00BB));
    const Case cases[] = {
        {u"abc"_qs, 3, 0, 3},
        {u"abc"_qs, 0, 0, 3},
        {u"12;abc;9"_qs, 5, 3, 6},
        {u"12;"_qs, 3, 3, 3},
        {u"12"_qs + pound + u"ab"_qs + guillemet + u"cd"_qs, 4, 3, 5},
        {u"12"_qs + guillemet + u"ab"_qs, 5, 3, 5},
        {u";;"_qs, 1, 1, 1},
        {u"ab"_qs, 99, 0, 2}, // a caret past the end counts as the end
    };
    for (const Case &c : cases) {
        int start = -1, end = -1;
        CAutoCompleteCore::TokenBounds(c.text, c.caret, kSeparators, &start, &end);
        EXPECT_EQ(start, c.start) << c.text.toStdString() << " @" << c.caret;
        EXPECT_EQ(end, c.end) << c.text.toStdString() << " @" << c.caret;
    }
}

TEST(AutoCompleteCore, MatchingTable)
{
    const QStringList candidates
        = {u"Zoe <555>"_qs, u"anna <123>"_qs, u"Bob <777>"_qs, u"Annabel <124>"_qs};
    struct Case
    {
        int mode;
        QString text;
        QStringList matches; // empty: the list hides
    };
    const int token = CAutoCompleteCore::ModeToken;
    const int contains = CAutoCompleteCore::ModeContains;
    const Case cases[] = {
        // contains-matching in any case, sorted without regard to case
        {token | contains, u"ANN"_qs, {u"anna <123>"_qs, u"Annabel <124>"_qs}},
        {token | contains, u"12"_qs, {u"anna <123>"_qs, u"Annabel <124>"_qs}},
        {token | contains, u"o"_qs, {u"Bob <777>"_qs, u"Zoe <555>"_qs}},
        // prefix matching without the contains flag
        {token, u"12"_qs, {}},
        {token, u"b"_qs, {u"Bob <777>"_qs}},
        // only the token at the caret counts
        {token | contains, u"555;bo"_qs, {u"Bob <777>"_qs}},
        {token | contains, u"555;"_qs, {}},
        {token | contains, u""_qs, {}},
        {token | contains, u"xyz"_qs, {}},
        // without token mode the whole text is searched
        {contains, u"555;bo"_qs, {}},
    };
    for (const Case &c : cases) {
        CAutoCompleteCore core = Recipients(candidates);
        core.SetMode(c.mode);
        const bool shown = core.Filter(c.text, int(c.text.size()));
        EXPECT_EQ(shown, !c.matches.isEmpty()) << c.text.toStdString();
        EXPECT_EQ(core.IsShown(), shown);
        if (shown) {
            EXPECT_EQ(core.Matches(), c.matches) << c.text.toStdString();
        }
    }
    CAutoCompleteCore empty = Recipients({});
    EXPECT_FALSE(empty.Filter(u"a"_qs, 1));
}

TEST(AutoCompleteCore, HeightIsWholeRowsUpToEight)
{
    EXPECT_EQ(CAutoCompleteCore::ListHeight(1, 15, 1), 17);
    EXPECT_EQ(CAutoCompleteCore::ListHeight(8, 15, 1), 122);
    EXPECT_EQ(CAutoCompleteCore::ListHeight(11, 15, 1), 122);

    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("contact %1").arg(i, 2, 10, QLatin1Char('0'));
    CAutoCompleteCore core = Recipients(eleven);
    ASSERT_TRUE(core.Filter(u"contact"_qs, 7));
    EXPECT_TRUE(core.NeedsScrollBar());
    ASSERT_TRUE(core.Filter(u"10"_qs, 2));
    EXPECT_FALSE(core.NeedsScrollBar());
}

TEST(AutoCompleteCore, UpDownWrapReplaceTheTokenAndScroll)
{
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven << QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0'));
    CAutoCompleteCore core = Recipients(eleven);
    CAutoCompleteCore::EditState edit{u"111;c;222"_qs, 5, 5};
    ASSERT_TRUE(core.Filter(edit.text, 5));
    ASSERT_EQ(core.Matches().size(), 11);

    // Up with nothing selected goes to the last row, and the list scrolls to it.
    EXPECT_EQ(core.OnKey(Qt::Key_Up, &edit), CAutoCompleteCore::KeyHandled);
    EXPECT_EQ(core.Selected(), 10);
    EXPECT_EQ(core.FirstVisible(), 3);
    EXPECT_EQ(edit.text, u"111;c10;222"_qs);
    EXPECT_EQ(edit.selStart, 4);
    EXPECT_EQ(edit.selEnd, 7);
    // Down from the last row wraps to the first; the token is the entry put in before.
    EXPECT_EQ(core.OnKey(Qt::Key_Down, &edit), CAutoCompleteCore::KeyHandled);
    EXPECT_EQ(core.Selected(), 0);
    EXPECT_EQ(core.FirstVisible(), 0);
    EXPECT_EQ(edit.text, u"111;c00;222"_qs);
    // Up from the first row goes to the last.
    core.OnKey(Qt::Key_Up, &edit);
    EXPECT_EQ(core.Selected(), 10);
    EXPECT_EQ(edit.text, u"111;c10;222"_qs);
}

TEST(AutoCompleteCore, EnterAndEscape)
{
    CAutoCompleteCore core = Recipients({u"anna <123>"_qs, u"bob <7>"_qs});

    // Shown: the separator is appended and the caret goes to the end.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        CAutoCompleteCore::EditState edit{u"12;an"_qs, 5, 5};
        ASSERT_TRUE(core.Filter(edit.text, 5));
        core.OnKey(Qt::Key_Down, &edit);
        EXPECT_EQ(core.OnKey(key, &edit), CAutoCompleteCore::KeyHandled);
        EXPECT_EQ(edit.text, u"12;anna <123>;"_qs);
        EXPECT_EQ(edit.selStart, 14);
        EXPECT_EQ(edit.selEnd, 14);
        EXPECT_FALSE(core.IsShown());
    }
    // An empty field, a text ending in a separator, or nothing matching: Send.
    const QString pound = QString(QChar(0x00A3));
    for (const QString &text : {u""_qs, u"123;"_qs, u"123"_qs + pound, u"999"_qs}) {
        CAutoCompleteCore::EditState edit{text, int(text.size()), int(text.size())};
        core.Filter(text, int(text.size()));
        EXPECT_EQ(core.OnKey(Qt::Key_Return, &edit), CAutoCompleteCore::KeySend)
            << text.toStdString();
        EXPECT_EQ(edit.text, text);
    }
    // Escape and the arrows with the list hidden are the control's.
    CAutoCompleteCore::EditState edit{u"x"_qs, 1, 1};
    core.Hide();
    EXPECT_EQ(core.OnKey(Qt::Key_Escape, &edit), CAutoCompleteCore::KeyIgnored);
    EXPECT_EQ(core.OnKey(Qt::Key_Down, &edit), CAutoCompleteCore::KeyIgnored);
}

TEST(AutoCompleteCore, ClickTakesTheRowAndAppendsTheSeparator)
{
    // Three letters after a first recipient: the candidates holding them anywhere, any case.
    CAutoCompleteCore core = Recipients({u"Marianne <1>"_qs, u"anne <2>"_qs, u"Bob <3>"_qs});
    CAutoCompleteCore::EditState edit{u"555;ANN"_qs, 7, 7};
    ASSERT_TRUE(core.Filter(edit.text, 7));
    ASSERT_EQ(core.Matches(), (QStringList{u"anne <2>"_qs, u"Marianne <1>"_qs}));
    EXPECT_FALSE(core.TakeRow(5, &edit));
    EXPECT_EQ(edit.text, u"555;ANN"_qs);
    EXPECT_TRUE(core.TakeRow(1, &edit));
    EXPECT_EQ(edit.text, u"555;Marianne <1>;"_qs);
    EXPECT_EQ(edit.selStart, int(edit.text.size()));
}

} // namespace
