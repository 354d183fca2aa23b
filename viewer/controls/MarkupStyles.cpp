/*
 * Turns a small CSS-like language into changes on a StyleRecord. The constructor fills the colour
 * table and loads the built-in sheet; SetStyleSheet only cuts a sheet into selectors and raw
 * declaration text. That text is parsed each time ApplyRule uses it: ApplyDeclarations splits it
 * into name and value, and ApplyProperty sets the fields with the help of ColorValue and
 * LengthValue. Results therefore depend on the measurer, the dpi and the enabled state at the
 * moment a rule is applied, so set these first.
 */
#include "viewer/controls/MarkupStyles.h"

#include "viewer/controls/TextMeasurer.h"

#include "platform/text/CrtInt.h"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace {

// Both parsers skip characters until this holds, which passes over white space and stray
// punctuation. The dot counts so that a class selector such as ".cpp-comment" keeps it.
bool IsTokenStart(QChar c)
{
    return c.isLetterOrNumber() || c == u'.';
}

// MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    // The product is taken in 64 bits so that it cannot overflow. Rounding is done on absolute
    // values as (2|p| + |c|) / (2|c|), and the sign is put back afterwards: 10 * 65 / 100 gives
    // 1400 / 200 = 7, and -10 gives -7. c must not be zero.
    const long long p = (long long) a * b;
    const long long q = (p < 0 ? -p : p) * 2 + std::llabs(c);
    long long r = q / (2 * std::llabs((long long) c));
    if ((p < 0) != (c < 0))
        r = -r;
    return int(r);
}

// A COLORREF holds red in the low byte, the reverse of "#rrggbb": (0xFF, 0x99, 0) becomes
// 0x0099FF. Components must be within 0..255, as nothing is masked here.
COLORREF FromRgb(int r, int g, int b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}

struct SystemColorEntry
{
    const char *name;
    // Written as 0x00bbggrr, so 0x6A240A has red 0x0A and blue 0x6A.
    COLORREF classic;
    int role; // QPalette::ColorRole, or -1 for none
    // Reads the role from the palette's disabled group instead of the active one; graytext needs
    // it, being the Text role as disabled text shows it.
    bool disabledGroup;
};

// The classic Windows scheme, and the palette role that serves each name on this desktop.
const SystemColorEntry kSystemColors[] = {
    {"activeborder", 0xC8D0D4, -1, false},
    {"activecaption", 0x6A240A, -1, false},
    {"appworkspace", 0x808080, -1, false},
    {"background", 0xA56E3A, -1, false},
    {"buttonface", 0xC8D0D4, QPalette::Button, false},
    {"buttonhighlight", 0xFFFFFF, QPalette::Light, false},
    {"buttonshadow", 0x808080, QPalette::Dark, false},
    {"buttontext", 0x000000, QPalette::ButtonText, false},
    {"captiontext", 0xFFFFFF, -1, false},
    {"graytext", 0x808080, QPalette::Text, true},
    {"highlight", 0x6A240A, QPalette::Highlight, false},
    {"highlighttext", 0xFFFFFF, QPalette::HighlightedText, false},
    {"inactiveborder", 0xC8D0D4, -1, false},
    {"inactivecaption", 0x808080, -1, false},
    {"inactivecaptiontext", 0xC8D0D4, -1, false},
    {"infobackground", 0xE1FFFF, QPalette::ToolTipBase, false},
    {"infotext", 0x000000, QPalette::ToolTipText, false},
    {"menu", 0xC8D0D4, -1, false},
    {"menutext", 0x000000, -1, false},
    {"scrollbar", 0xC8C8C8, -1, false},
    {"threeddarkshadow", 0x404040, QPalette::Shadow, false},
    {"threedface", 0xC8D0D4, QPalette::Button, false},
    {"threedhighlight", 0xFFFFFF, QPalette::Light, false},
    {"threedlightshadow", 0xC8D0D4, QPalette::Midlight, false},
    {"threedshadow", 0x808080, QPalette::Dark, false},
    {"window", 0xFFFFFF, QPalette::Base, false},
    {"windowframe", 0x000000, -1, false},
    {"windowtext", 0x000000, QPalette::Text, false},
};

// One spelling of each grey is known; these are not.
const char *const kOtherGreys[]
    = {"darkgrey", "darkslategrey", "dimgrey", "grey", "lightgray", "lightslategrey", "slategrey"};

// Percentages here apply to the size a style already has, so "h6", "sub" and "big" depend on what
// was applied before them. The colon in "a:link" is part of the selector, since a selector ends
// only at a space or a brace.
const char kBuiltInSheet[]
    = "body { font-size: 10pt; color:black; font-family:Verdana }\r\n"
      "p { font-size: 10pt; color:black; font-family:Verdana; font-weight:bold }\r\n"
      "h1 { font-size: 14pt; color:black; font-family:Verdana; font-weight:bold }\r\n"
      "h2 { font-size: 13pt; color:#ff9900; font-family:Verdana; font-weight:bold }\r\n"
      "h3 { font-size: 12pt; color:#ff9900; font-family:Arial; font-weight:bold }\r\n"
      "h4 { font-size: 10pt; color:black; font-family:Verdana; font-weight:bold }\r\n"
      "h5 { font-size: 9pt; color:#ff9900; font-family:Verdana; font-weight:bold }\r\n"
      "h6 { font-size: 65%; color:#626262; font-family:Verdana; font-weight:normal }\r\n"
      "pre { font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb }\r\n"
      "code { color:#990000; font-family:Arial }\r\n"
      "a:link { text-decoration:none; color:blue }\r\n"
      "a:hover { text-decoration:underline; color:blue }\r\n"
      "sub { font-size:65%; vertical-align:bottom }\r\n"
      "sup { font-size:65%; vertical-align:top }\r\n"
      "big { font-size:125% }\r\n"
      "small { font-size:75% }\r\n"
      ".cpp-comment { color:green; font-style:italic }\r\n";

} // namespace

CMarkupStyles::CMarkupStyles()
{
    const QStringList names = QColor::colorNames();
    for (const QString &name : names) {
        // A COLORREF has no alpha to express this one; background-color handles the word itself.
        if (name == QLatin1String("transparent"))
            continue;
        bool other = false;
        for (const char *grey : kOtherGreys)
            other = other || name == QLatin1String(grey);
        if (other)
            continue;
        const QColor c = QColor(name);
        m_colorNames.insert(name, FromRgb(c.red(), c.green(), c.blue()));
    }
    // The system colours are looked up once, here. A palette that changes later does not reach the
    // names already stored.
    for (const SystemColorEntry &e : kSystemColors)
        m_colorNames.insert(QLatin1String(e.name), SystemColor(QLatin1String(e.name)));
    m_disabledColor = SystemColor(QStringLiteral("buttonshadow"));
    // An empty text selects the built-in sheet, so a new object has rules from the start.
    SetStyleSheet(QString());
}

// An unknown name gives 0, which is black and cannot be told from a real black entry.
COLORREF CMarkupStyles::SystemColor(const QString &name)
{
    for (const SystemColorEntry &e : kSystemColors) {
        if (name != QLatin1String(e.name))
            continue;
        // The cast also fails when there is no application object or only a QCoreApplication, for
        // instance in a console program; the classic value then stands in for the palette.
        if (e.role < 0 || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return e.classic;
        const QPalette palette = QGuiApplication::palette();
        const QColor c = palette.color(e.disabledGroup ? QPalette::Disabled : QPalette::Active,
                                       QPalette::ColorRole(e.role));
        return FromRgb(c.red(), c.green(), c.blue());
    }
    return 0;
}

QString CMarkupStyles::BuiltInStyleSheet()
{
    return QString::fromLatin1(kBuiltInSheet);
}

// A selector runs to the first space or brace and anything between it and the brace is passed
// over, so "td b {...}" is stored under "td". Declarations are kept as text and not checked here.
void CMarkupStyles::SetStyleSheet(const QString &text)
{
    m_rules.clear();
    const QString sheet = text.isEmpty() ? BuiltInStyleSheet() : text;
    const qsizetype n = sheet.size();
    qsizetype pos = 0;
    while (pos < n) {
        while (pos < n && !IsTokenStart(sheet[pos]))
            ++pos;
        if (pos >= n)
            break;
        qsizetype end = pos;
        while (end < n && sheet[end] != u' ' && sheet[end] != u'{')
            ++end;
        const QString selector = sheet.mid(pos, end - pos);
        const qsizetype open = sheet.indexOf(u'{', end);
        // Without an opening brace the rest of the sheet holds no rule and is dropped.
        if (open < 0)
            break;
        qsizetype close = sheet.indexOf(u'}', open + 1);
        // A last rule that lacks its closing brace takes all the remaining text; pos then becomes
        // n + 1 and the loop ends.
        if (close < 0)
            close = n;
        // A selector that occurs twice keeps only its later declarations; the two are not merged.
        m_rules.insert(selector.toLower(), sheet.mid(open + 1, close - open - 1));
        pos = close + 1;
    }
}

// No value means there is no such rule, while an empty string is a rule without declarations.
// Selectors match in any letter case, because they are stored and looked up in lower case.
std::optional<QString> CMarkupStyles::GetRule(const QString &selector) const
{
    const auto found = m_rules.constFind(selector.toLower());
    if (found == m_rules.constEnd())
        return std::nullopt;
    return *found;
}

// Replaces the whole rule. To add one property, callers must join it to the text from GetRule
// first.
void CMarkupStyles::SetRule(const QString &selector, const QString &declarations)
{
    m_rules.insert(selector.toLower(), declarations);
}

// Only the properties named in the rule change, so rules can be laid over each other: applying
// "body" and then "h1" keeps whatever "h1" does not mention.
void CMarkupStyles::ApplyRule(const QString &selector, StyleRecord &style) const
{
    if (const std::optional<QString> rule = GetRule(selector))
        ApplyDeclarations(*rule, style);
}

void CMarkupStyles::ApplyDeclarations(const QString &text, StyleRecord &style) const
{
    // Lowering the whole text lets "Color: Red" match the property names and the exact, lower-case
    // colour names. Font faces are lowered with it.
    const QString t = text.toLower();
    const qsizetype n = t.size();
    qsizetype pos = 0;
    while (pos < n) {
        while (pos < n && !IsTokenStart(t[pos]))
            ++pos;
        if (pos >= n)
            break;
        qsizetype end = pos;
        while (end < n && t[end] != u' ' && t[end] != u':')
            ++end;
        const QString name = t.mid(pos, end - pos);
        const qsizetype colon = t.indexOf(u':', end);
        // Text without a further colon holds no declaration, so parsing stops.
        if (colon < 0)
            break;
        qsizetype semi = t.indexOf(u';', colon + 1);
        // The last declaration needs no semicolon: "color:red; font-size:9pt" yields ("color",
        // "red") and ("font-size", "9pt").
        if (semi < 0)
            semi = n;
        ApplyProperty(name, t.mid(colon + 1, semi - colon - 1).trimmed(), style);
        pos = semi + 1;
    }
}

// Sets the fields for one declaration; value is already trimmed and in lower case. Declarations
// act in order and see each other's results, so in "font-size:20px; margin:1em" the margin is
// measured with the new size. Unknown properties are ignored. An empty value resets the keyword
// properties to their default but leaves the face, colours and lengths as they were.
void CMarkupStyles::ApplyProperty(const QString &name,
                                  const QString &value,
                                  StyleRecord &style) const
{
    const auto is = [&value](const char *word) { return value == QLatin1String(word); };
    if (name == u"font-size") {
        // The old size is both the base for percentages and the font behind "em" and "ex". Only
        // this property asks for the HTML sizes, so "3" means 12 here but 3 for a margin.
        style.m_fontSize = LengthValue(value, style.m_fontSize, true, style);
    } else if (name == u"font-family") {
        if (!value.isEmpty())
            style.m_face = value;
    } else if (name == u"font-style") {
        if (value.isEmpty() || is("normal"))
            style.m_italic = 0;
        else if (is("italic") || is("oblique"))
            style.m_italic = 1;
    } else if (name == u"font-weight") {
        if (value.isEmpty() || is("normal"))
            style.m_weight = 400;
        else if (is("bold"))
            style.m_weight = 700;
        else if (is("bolder"))
            style.m_weight = 900;
        else if (is("lighter"))
            style.m_weight = 100;
        else
            style.m_weight = CrtAtoI(value);
    } else if (name == u"text-align") {
        if (value.isEmpty() || is("left"))
            style.m_hAlign = StyleRecord::AlignLeft;
        else if (is("center"))
            style.m_hAlign = StyleRecord::AlignCenter;
        else if (is("right"))
            style.m_hAlign = StyleRecord::AlignRight;
    } else if (name == u"text-transform") {
        if (value.isEmpty() || is("none"))
            style.m_textTransform = StyleRecord::TransformNone;
        else if (is("uppercase"))
            style.m_textTransform = StyleRecord::TransformUpper;
        else if (is("lowercase"))
            style.m_textTransform = StyleRecord::TransformLower;
        else if (is("capitalize"))
            style.m_textTransform = StyleRecord::TransformCapitalize;
    } else if (name == u"color") {
        style.m_textColor = ColorValue(value, style.m_textColor);
    } else if (name == u"background-color") {
        // While disabled, ColorValue gives text and background the same colour, so an opaque
        // background would hide the text. The stored background colour is left alone.
        if (value.isEmpty() || is("transparent") || !m_enabled) {
            style.m_bkMode = StyleRecord::Transparent;
        } else {
            style.m_bkColor = ColorValue(value, style.m_bkColor);
            style.m_bkMode = StyleRecord::Opaque;
        }
    } else if (name == u"text-decoration") {
        const QStringList words = value.split(QRegularExpression(QStringLiteral("[ ,]")),
                                              Qt::SkipEmptyParts);
        if (words.isEmpty())
            style.m_underline = style.m_strikeOut = style.m_overline = 0;
        // Words add to the lines already set and are taken in order: "underline overline" sets
        // both, "none underline" leaves just the underline, and "underline none" clears all three.
        for (const QString &word : words) {
            if (word == u"none")
                style.m_underline = style.m_strikeOut = style.m_overline = 0;
            else if (word == u"underline")
                style.m_underline = 1;
            else if (word == u"line-through")
                style.m_strikeOut = 1;
            else if (word == u"overline")
                style.m_overline = 1;
        }
    } else if (name == u"vertical-align") {
        if (value.isEmpty() || is("baseline"))
            style.m_vAlign = StyleRecord::AlignBaseline;
        else if (is("middle") || is("vcenter"))
            style.m_vAlign = StyleRecord::AlignMiddle;
        else if (is("top"))
            style.m_vAlign = StyleRecord::AlignTop;
        else if (is("bottom"))
            style.m_vAlign = StyleRecord::AlignBottom;
    } else if (name == u"border-color") {
        // One value colours both edges. The light edge serves as the fallback, so a value that
        // cannot be read copies it to the dark edge.
        style.m_borderLight = style.m_borderDark = ColorValue(value, style.m_borderLight);
    } else if (name == u"border-width" || name == u"size") {
        // "thin" and "thick" scale the present width in whole numbers: 4 becomes 3 or 6, while 1
        // becomes 0 or stays 1. "medium" keeps the width.
        if (is("thin"))
            style.m_borderWidth = style.m_borderWidth * 75 / 100;
        else if (is("thick"))
            style.m_borderWidth = style.m_borderWidth * 150 / 100;
        else if (!is("medium"))
            style.m_borderWidth = LengthValue(value, style.m_borderWidth, false, style);
        // Keeps width and style in step: a width of 0 removes the line, and any other width turns
        // a missing line into a solid one. Order matters, since "border-style:none;
        // border-width:2px" ends with a solid border.
        if (style.m_borderWidth == 0)
            style.m_borderStyle = CDrawEffects::LineNone;
        else if (style.m_borderStyle == CDrawEffects::LineNone)
            style.m_borderStyle = CDrawEffects::LineSolid;
    } else if (name == u"border-style") {
        if (value.isEmpty() || is("none"))
            style.m_borderStyle = CDrawEffects::LineNone;
        else if (is("solid"))
            style.m_borderStyle = CDrawEffects::LineSolid;
        else if (is("dotted"))
            style.m_borderStyle = CDrawEffects::LineDotted;
        else if (is("dashed"))
            style.m_borderStyle = CDrawEffects::LineDashed;
        else if (is("double"))
            style.m_borderStyle = CDrawEffects::LineDouble;
        // A visible style needs some width, so "border-style:solid" alone draws a line of one
        // pixel.
        if (style.m_borderStyle != CDrawEffects::LineNone && style.m_borderWidth == 0)
            style.m_borderWidth = 1;
    } else if (name == u"margin") {
        style.m_margin = LengthValue(value, style.m_margin, false, style);
    } else if (name == u"padding") {
        style.m_padding = LengthValue(value, style.m_padding, false, style);
    }
}

// Returns no value for an unknown name, because 0 is a valid colour (black).
std::optional<COLORREF> CMarkupStyles::NamedColor(const QString &name) const
{
    const auto found = m_colorNames.constFind(name);
    if (found == m_colorNames.constEnd())
        return std::nullopt;
    return *found;
}

// The disabled state is tested first and overrides even an empty text. After that the first
// character decides how the text is read: "#", an ASCII digit, or else a name.
COLORREF CMarkupStyles::ColorValue(const QString &text, COLORREF fallback) const
{
    if (!m_enabled)
        return m_disabledColor;
    if (text.isEmpty())
        return fallback;
    if (text.front() == u'#') {
        if (text.size() != 7)
            return fallback;
        bool ok = false;
        const uint rgb = text.mid(1).toUInt(&ok, 16);
        // toUInt ignores spaces around a number, so its success alone does not prove six hex
        // digits; each character is checked as well.
        for (qsizetype i = 1; i < 7; ++i)
            ok = ok && isxdigit(text[i].toLatin1());
        if (!ok)
            return fallback;
        // "#ff9900" splits into 0xFF, 0x99 and 0x00 and is returned as 0x0099FF.
        return FromRgb(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
    }
    // The number is used directly as a COLORREF, so "0x0000ff" is red where "#0000ff" is blue.
    // isDigit also accepts digits of other scripts, hence the limit to ASCII.
    if (text.front().isDigit() && text.front().unicode() < 128)
        return CrtStrToUL(text, 0);
    return NamedColor(text).value_or(fallback);
}

int CMarkupStyles::LengthValue(const QString &text,
                               int reference,
                               bool htmlSizes,
                               const StyleRecord &current) const
{
    if (text.isEmpty())
        return reference;
    // Handled before the sign is removed, so CrtAtoI still sees it. With a reference of 16, "65%"
    // gives 10.4, rounded to 10.
    if (text.back() == u'%')
        return MulDiv(reference, CrtAtoI(QStringView(text).chopped(1)), 100);
    QStringView t(text);
    if (t.front() == u'+' || t.front() == u'-')
        t = t.mid(1);
    // Held in 64 bits so that the products below cannot overflow before clampInt brings them back
    // into int range.
    const long long n = CrtAtoI(t);
    // The last two characters are taken as the unit without checking that they are letters. For
    // "10" the unit is "10", which matches nothing and falls through to the plain number.
    const QStringView unit = t.size() >= 2 ? t.right(2) : QStringView();
    const auto clampInt = [](long long v) {
        return int(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    };
    if (unit == u"px")
        return int(n);
    // Without a measurer, a font size of 16 makes "1ex" 8 and "2em" 32.
    if (unit == u"ex")
        return clampInt(n * (m_measurer ? m_measurer->XHeight(current) : current.m_fontSize / 2));
    if (unit == u"em")
        return clampInt(n * (m_measurer ? m_measurer->Height(current) : current.m_fontSize));
    if (unit == u"in")
        return clampInt(n * m_dpi);
    // The factor is inches per centimetre, and the fraction is cut off: "2cm" at 96 dpi is 75.59,
    // giving 75.
    if (unit == u"cm")
        return clampInt((long long) (double(n) * m_dpi * 0.39370078740157477));
    if (unit == u"mm")
        return clampInt((long long) (double(n) * m_dpi * 0.03937007874015748));
    // Multiplies before dividing, as 96 / 72 alone would already be cut to 1. "10pt" at 96 dpi is
    // 960 / 72 = 13.
    if (unit == u"pt")
        return clampInt(n * m_dpi / 72);
    if (unit == u"pc")
        return clampInt(n * m_dpi / 6);
    // No known unit. For font sizes 1 to 7 index the table, so "4" gives 14, while "9" stays 9
    // pixels.
    const int k = CrtAtoI(t);
    static const int kHtmlSizes[] = {8, 10, 12, 14, 18, 24, 36};
    if (htmlSizes && k >= 1 && k <= 7)
        return kHtmlSizes[k - 1];
    return k;
}
