/*
 * Exercises the static stages of CMarkupParser in the order a text passes through them: entities
 * and control characters are rewritten first, then the result is cut into tokens, tag attributes
 * and table sections. "<<" stands for a literal bracket between the stages, so each later stage
 * has to step over it. Sections and cells are begin and end offsets into the caller's string, so
 * that string must outlive them.
 */
#include "viewer/controls/MarkupParser.h"

#include <gtest/gtest.h>

TEST(MarkupParser, Preprocessing)
{
    struct Case
    {
        const char16_t *in;
        bool lineBreaks;
        const char16_t *want;
    } cases[] = {
        {u"&amp;lt;", true, u"<<"}, // decoded twice: a literal "<"
        {u"&lt;b&gt;", true, u"<<b>"},
        {u"a&nbsp;b&copy;&euro;&trade;", true, u"a b\u00A9\u20AC\u2122"},
        {u"&unknown;", true, u"&unknown;"},
        {u"\r", true, u""},
        {u"a\r\nb\tc", true, u"a<br>b<t>c"},
        {u"a\r\nb\tc", false, u"abc"},
    };
    // With lineBreaks off, the line feed and the tab vanish instead of becoming tags, so
    // "a\r\nb\tc" gives "abc"; the carriage return is dropped either way.
    for (const Case &c : cases)
        EXPECT_EQ(CMarkupParser::PreprocessText(QString::fromUtf16(c.in), c.lineBreaks),
                  QString::fromUtf16(c.want))
            << QString::fromUtf16(c.in).toStdString();
}

TEST(MarkupParser, Tokens)
{
    const QString text = QStringLiteral("a<<b<font color=red>c</font ><br 3><zz");
    qsizetype pos = 0;
    CMarkupParser::Token t;
    QStringList seen;
    // NextToken moves pos past the token it returns; the false at the end of the text is what
    // stops this loop.
    while (CMarkupParser::NextToken(text, pos, text.size(), t))
        seen << (t.kind == CMarkupParser::Token::Text
                     ? "text:" + t.text
                     : QStringLiteral("tag:%1%2|%3").arg(t.closing ? "/" : "", t.name, t.attributes));
    // The space in "</font >" is not kept as an attribute, and "<zz" without its bracket still
    // comes out as a tag.
    EXPECT_EQ(seen,
              QStringList(
                  {"text:a<b", "tag:font|color=red", "text:c", "tag:/font|", "tag:br|3", "tag:zz|"}));
}

TEST(MarkupParser, Attributes)
{
    const auto attrs = CMarkupParser::ParseAttributes(
        QStringLiteral("href='a b' msg=x flag  size = \"3\" open='unterminated"));
    ASSERT_EQ(attrs.size(), 5);
    EXPECT_EQ(attrs[0], qMakePair(QString("href"), QString("a b")));
    EXPECT_EQ(attrs[1], qMakePair(QString("msg"), QString("x")));
    // QString compares null and empty as equal, so this does not tell a bare flag from an empty
    // value.
    EXPECT_EQ(attrs[2], qMakePair(QString("flag"), QString()));
    EXPECT_EQ(attrs[3], qMakePair(QString("size"), QString("3")));
    EXPECT_EQ(attrs[4], qMakePair(QString("open"), QString("unterminated")));
    // Starts as true so that the false below must have been written by Attribute: names match by
    // exact case, and "HREF" misses "href".
    bool found = true;
    EXPECT_EQ(CMarkupParser::Attribute(attrs, "HREF", &found), QString());
    EXPECT_FALSE(found);
}

TEST(MarkupParser, SectionsAndNestedTables)
{
    const QString text = QStringLiteral(
        "x<<table<table border=1><tr><td>a<table><tr><td>in</td></tr></table>b</td>"
        "<td>c</td></tr><tr><td>d</tr></table>y");
    const auto sections = CMarkupParser::SplitSections(text, 0, text.size());
    ASSERT_EQ(sections.size(), 3);
    EXPECT_FALSE(sections[0].table);
    // The end is exclusive: the section covers offsets 0 to 8, and the escaped bracket in it opens
    // no table.
    EXPECT_EQ(text.mid(sections[0].begin, sections[0].end - sections[0].begin), "x<<table");
    EXPECT_TRUE(sections[1].table);
    EXPECT_EQ(text.mid(sections[2].begin), "y");

    const auto table = CMarkupParser::ParseTable(text, sections[1].begin, sections[1].end);
    EXPECT_EQ(table.attributes, "border=1");
    ASSERT_EQ(table.rows.size(), 2);
    ASSERT_EQ(table.rows[0].cells.size(), 2);
    const auto content = [&text](const CMarkupParser::Cell &c) {
        return text.mid(c.begin, c.end - c.begin);
    };
    // The inner </td> and </tr> belong to the nested table and must not end the outer cell.
    EXPECT_EQ(content(table.rows[0].cells[0]), "a<table><tr><td>in</td></tr></table>b");
    EXPECT_EQ(content(table.rows[0].cells[1]), "c");
    ASSERT_EQ(table.rows[1].cells.size(), 1);
    EXPECT_EQ(content(table.rows[1].cells[0]), "d"); // ended by its row

    // Never closed: the table runs to the end.
    const QString open = QStringLiteral("<table><tr><td>z");
    EXPECT_EQ(CMarkupParser::FindElementEnd(open, 0, open.size(), u"<table", u"</table"),
              open.size());
}
