/*
 * Checks how CMarkupStyles turns style text into StyleRecord fields. A sheet is split into named
 * rules kept as raw text; applying a rule reads its declarations and writes them over the given
 * record, leaving the other fields alone. Lengths and colours can also be asked for directly,
 * which is how the first tests pin down their conversions. Font-relative lengths need a measurer,
 * so the test for them sets one before asking.
 */
#include "viewer/controls/MarkupStyles.h"

#include "viewer/controls/TextMeasurer.h"

#include <gtest/gtest.h>

namespace {

// Letters 10 pixels wide, fonts 16 high, an "x" 7 high.
class LetterMeasurer : public ITextMeasurer
{
public:
    int TextWidth(const QString &text, const StyleRecord &) override
    {
        return 10 * int(text.size());
    }
    int Height(const StyleRecord &) override { return 16; }
    int Descent(const StyleRecord &) override { return 4; }
    // Deliberately not half of the height: 16 / 2 would be 8, so the "1ex" case shows that this
    // value was used.
    int XHeight(const StyleRecord &) override { return 7; }
    QFont Font(const StyleRecord &) override { return QFont(); }
};

} // namespace

TEST(MarkupStyles, Lengths)
{
    CMarkupStyles styles;
    LetterMeasurer measurer;
    styles.SetMeasurer(&measurer);
    const StyleRecord style;
    // Results are cut, not rounded, at 96 dpi: 1cm is 96 / 2.54 = 37.8 and gives 37, 10pt is 10 *
    // 96 / 72 = 13.3 and gives 13. With html set, a bare number is a font size step, so "3" gives
    // 12; a sign changes nothing, and "8" is past the last step and stays 8 pixels. Empty text
    // returns the reference, but unreadable text returns 0.
    struct Case
    {
        const char *text;
        int reference;
        bool html;
        int want;
    } cases[] = {
        {"10pt", 0, false, 13},  {"65%", 16, false, 10}, {"75%", 16, false, 12},
        {"125%", 16, false, 20}, {"2in", 0, false, 192}, {"1cm", 0, false, 37},
        {"10mm", 0, false, 37},  {"1pc", 0, false, 16},  {"12px", 0, false, 12},
        {"3", 0, true, 12},      {"3", 0, false, 3},     {"+3", 0, true, 12},
        {"-3", 0, true, 12},     {"7", 0, true, 36},     {"8", 0, true, 8},
        {"2em", 0, false, 32},   {"1ex", 0, false, 7},   {"", 21, true, 21},
        {"abc", 5, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(styles.LengthValue(QString::fromLatin1(c.text), c.reference, c.html, style), c.want)
            << c.text;
}

TEST(MarkupStyles, Colours)
{
    CMarkupStyles styles;
    const COLORREF fallback = 0x123456;
    // A COLORREF holds blue in the high byte and red in the low one, so "#ff9900" becomes
    // 0x0099FF. Plain numbers are taken as a COLORREF unswapped, with C prefixes: "0x00FF00" is
    // hexadecimal and "010" is octal 8. Names match by exact case here, which is why "Red" falls
    // back.
    struct Case
    {
        const char *text;
        COLORREF want;
    } cases[] = {
        {"#ff9900", 0x000099FF},
        {"#abc", fallback},
        {"#ff99zz", fallback},
        {"255", 0x0000FF},
        {"0x00FF00", 0x00FF00},
        {"010", 8},
        {"gray", 0x808080},
        {"grey", fallback},
        {"lightgrey", 0xD3D3D3},
        {"lightgray", fallback},
        {"darkslategray", 0x4F4F2F},
        {"Red", fallback},
        {"red", 0x0000FF},
        {"", fallback},
        {"nonsense", fallback},
    };
    for (const Case &c : cases)
        EXPECT_EQ(styles.ColorValue(QString::fromLatin1(c.text), fallback), c.want) << c.text;

    // 140 keywords and 28 system colours; adding a known name replaces it.
    EXPECT_EQ(styles.ColorNameCount(), 168);
    styles.AddColorName("red", 0x010203);
    EXPECT_EQ(styles.ColorNameCount(), 168);
    EXPECT_EQ(styles.ColorValue("red", 0), 0x010203u);
    EXPECT_EQ(styles.ColorValue("buttonshadow", 0), CMarkupStyles::SystemColor("buttonshadow"));
}

TEST(MarkupStyles, BuiltInSheet)
{
    CMarkupStyles styles;
    EXPECT_EQ(styles.RuleCount(), 17);
    StyleRecord h2;
    // Rule names are found whatever their case; a class rule, as further down, keeps its leading
    // dot as part of the name.
    styles.ApplyRule("H2", h2);
    EXPECT_EQ(h2.m_fontSize, 17);
    EXPECT_EQ(h2.m_textColor, 0x000099FFu);
    EXPECT_EQ(h2.m_weight, 700);
    EXPECT_EQ(h2.m_face, "verdana"); // declarations are read lower-cased

    StyleRecord pre;
    styles.ApplyRule("pre", pre);
    // The quotes in the sheet stay part of the face name.
    EXPECT_EQ(pre.m_face, "\"courier\"");
    EXPECT_EQ(pre.m_bkMode, StyleRecord::Opaque);
    EXPECT_EQ(pre.m_bkColor, 0xBBEDFBu);

    StyleRecord sub;
    styles.ApplyRule("sub", sub);
    EXPECT_EQ(sub.m_fontSize, 10);
    EXPECT_EQ(sub.m_vAlign, StyleRecord::AlignBottom);

    StyleRecord comment;
    styles.ApplyRule(".cpp-comment", comment);
    EXPECT_EQ(comment.m_italic, 1);
    EXPECT_EQ(comment.m_textColor, 0x008000u);

    StyleRecord untouched;
    // An unknown rule is no error: the record keeps its starting size of 16.
    styles.ApplyRule("nosuchrule", untouched);
    EXPECT_EQ(untouched.m_fontSize, 16);
}

TEST(MarkupStyles, SheetParsing)
{
    CMarkupStyles styles;
    // The last rule has no closing brace and still counts, with the rest of the text as its body.
    // Names are trimmed, bodies are kept exactly as written.
    styles.SetStyleSheet("  H1{color:Red}\n.Note { font-weight: bolder ; }  x {  ");
    EXPECT_EQ(styles.RuleCount(), 3);
    // GetRule returns an optional; "?" makes a missing rule fail the comparison instead of passing
    // for a blank one.
    EXPECT_EQ(styles.GetRule("h1").value_or("?"), "color:Red");
    EXPECT_EQ(styles.GetRule(".note").value_or("?"), " font-weight: bolder ; ");
    EXPECT_EQ(styles.GetRule("x").value_or("?"), "  ");
    StyleRecord style;
    styles.ApplyRule("h1", style); // lower-cased, so the name is found
    EXPECT_EQ(style.m_textColor, 0x0000FFu);
    // A sheet without an opening brace ends the parse; an empty one loads the built-in rules.
    styles.SetStyleSheet("dangling");
    // Zero rather than three: a new sheet replaces the rules of the previous one.
    EXPECT_EQ(styles.RuleCount(), 0);
    styles.SetStyleSheet(QString());
    EXPECT_EQ(styles.RuleCount(), 17);
    styles.SetRule("Body", "color:red");
    EXPECT_EQ(styles.GetRule("BODY").value_or("?"), "color:red");
}

TEST(MarkupStyles, Declarations)
{
    CMarkupStyles styles;
    // The record is taken by value, so each call works on a copy and a base such as border can be
    // reused unchanged.
    const auto apply = [&styles](const char *text, StyleRecord style = {}) {
        styles.ApplyDeclarations(QString::fromLatin1(text), style);
        return style;
    };
    // The inner call runs first and makes the record bold, so 400 shows that "normal" resets the
    // weight.
    EXPECT_EQ(apply("font-weight:normal", apply("font-weight:bold")).m_weight, 400);
    EXPECT_EQ(apply("font-weight:bolder").m_weight, 900);
    EXPECT_EQ(apply("font-weight:lighter").m_weight, 100);
    EXPECT_EQ(apply("font-weight:600").m_weight, 600);

    const StyleRecord decorated = apply("text-decoration: underline line-through");
    EXPECT_EQ(decorated.m_underline, 1);
    EXPECT_EQ(decorated.m_strikeOut, 1);
    EXPECT_EQ(decorated.m_overline, 0);
    const StyleRecord cleared = apply("text-decoration:none",
                                      apply("text-decoration:overline,underline"));
    EXPECT_EQ(cleared.m_underline + cleared.m_strikeOut + cleared.m_overline, 0);

    // A width alone also switches on a solid line, and a style alone, as in dashed below, gets a
    // width of 1; either declaration is enough for a border.
    StyleRecord border = apply("border-width:8px");
    EXPECT_EQ(border.m_borderStyle, CDrawEffects::LineSolid);
    EXPECT_EQ(apply("border-width:thin", border).m_borderWidth, 6);
    EXPECT_EQ(apply("border-width:thick", border).m_borderWidth, 12);
    // "size" sets the border width too, and a width of 0 takes the line style back to none.
    EXPECT_EQ(apply("size:0", border).m_borderStyle, CDrawEffects::LineNone);
    const StyleRecord dashed = apply("border-style:dashed");
    EXPECT_EQ(dashed.m_borderStyle, CDrawEffects::LineDashed);
    EXPECT_EQ(dashed.m_borderWidth, 1);
    EXPECT_EQ(apply("border-style:double").m_borderStyle, CDrawEffects::LineDouble);

    // Property names and keywords are read in any case, and the unknown property is skipped
    // without losing the border colour after it. The margin of 3 is 150% of a starting margin of
    // 2.
    const StyleRecord misc = apply("TEXT-ALIGN:Right; text-transform:capitalize; "
                                   "vertical-align:middle; margin:150%; padding:3px; "
                                   "font-style:oblique; unknown:1; border-color:#010203");
    EXPECT_EQ(misc.m_hAlign, StyleRecord::AlignRight);
    EXPECT_EQ(misc.m_textTransform, StyleRecord::TransformCapitalize);
    EXPECT_EQ(misc.m_vAlign, StyleRecord::AlignMiddle);
    EXPECT_EQ(misc.m_margin, 3);
    EXPECT_EQ(misc.m_padding, 3);
    EXPECT_EQ(misc.m_italic, 1);
    EXPECT_EQ(misc.m_borderLight, 0x030201u);
    EXPECT_EQ(misc.m_borderDark, 0x030201u);
    EXPECT_EQ(apply("font-family:", misc).m_face, "Verdana");

    const StyleRecord opaque = apply("background-color:yellow");
    EXPECT_EQ(opaque.m_bkMode, StyleRecord::Opaque);
    EXPECT_EQ(opaque.m_bkColor, 0x00FFFFu);
    // Starts from the opaque record, since a fresh one might be transparent without the
    // declaration doing anything.
    EXPECT_EQ(apply("background-color:transparent", opaque).m_bkMode, StyleRecord::Transparent);
}

TEST(MarkupStyles, DisabledTurnsColoursGrey)
{
    CMarkupStyles styles;
    styles.SetEnabled(false);
    styles.SetDisabledColor(0x777777);
    EXPECT_EQ(styles.ColorValue("red", 0), 0x777777u);
    // Empty text would otherwise return the fallback; when disabled, the grey wins over that as
    // well.
    EXPECT_EQ(styles.ColorValue("", 0), 0x777777u);
    StyleRecord style;
    styles.ApplyDeclarations("color:red; background-color:blue; border-color:green", style);
    EXPECT_EQ(style.m_textColor, 0x777777u);
    EXPECT_EQ(style.m_borderLight, 0x777777u);
    // The background must stay clear: its colour would resolve to the same grey as the text and
    // hide it.
    EXPECT_EQ(style.m_bkMode, StyleRecord::Transparent);
}
