/*
 * Lays out and draws marked-up text, tables and pictures by running the same layout code twice.
 * PrepareOutput measures: it stores a record for each line and table in m_lines and m_tables and
 * returns the size needed. DrawPreparedOutput then walks the same text with a painter and takes
 * the records back in the same order. LayoutBlock cuts a text into inline runs and tables, and
 * LayoutTable calls it again for the content of its cells. Records, animations and links are
 * matched by running counters, so both passes must start from the same style and wrap alike.
 * Drawing also leaves the link areas that SetCursor and Click search.
 */
#include "viewer/controls/MarkupRenderer.h"

#include "viewer/controls/DesktopUrlOpener.h"
#include "viewer/controls/IconRegistry.h"
#include "viewer/controls/MarkupImageFile.h"
#include "viewer/controls/ProgramResources.h"
#include "viewer/controls/QtTextMeasurer.h"
#include "viewer/controls/TextMeasurer.h"

#include "platform/messages/Messages.h"
#include "platform/text/CrtInt.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

// A line in the making: its position so far and, while measuring, the sizes it has seen.
struct CMarkupRenderer::Line
{
    int lx = 0; // advance from the line's start (before alignment and justification)
    int top = 0;
    // False for a line with nothing but tabs or nothing at all; EndLine then gives it the height
    // of the current font.
    bool hasContent = false;
    // measuring
    int ascent = 0;
    int descent = 0;
    // Kept apart from ascent and descent, so that a tall picture raises the line without changing
    // its descent.
    int extra = 0; // rules and images
    int gaps = 0;
    // Index of the line's entry in m_lines. An index stays good when the list grows, which a
    // pointer might not.
    size_t record = 0;
    // drawing
    int offset = 0; // from alignment
    int height = 0;
    int baseline = 0; // ascent of the line
    // Free pixels to share out, and the number of spaces that share them. Both stay 0 unless
    // StartLine finds a justified line with room to spare.
    int justifyExtra = 0;
    int justifyGaps = 0;
    // Counts the spaces passed so far across the runs of the line, because the first few gaps may
    // get one pixel more than the others.
    int gapIndex = 0;
    int shift = 0; // justification pixels given so far
};

namespace {

// Ties a tag's spelling to what it does and to the name under which its style is stacked.
struct TagName
{
    const char16_t *name;
    int id;
    // The name that opening and closing tags are matched by. Empty for tags that act once and push
    // no style, whose closing tags are therefore ignored.
    const char16_t *cls;
};

// Aliases share an id and a class, so "<em>" may be closed by "</i>" and "<middle>" by
// "</vcenter>".
const TagName kTags[] = {
    {u"b", CMarkupRenderer::TagBold, u"bold"},
    {u"i", CMarkupRenderer::TagItalic, u"italic"},
    {u"em", CMarkupRenderer::TagItalic, u"italic"},
    {u"u", CMarkupRenderer::TagUnderline, u"underline"},
    {u"s", CMarkupRenderer::TagStrikeOut, u"strikeout"},
    {u"strike", CMarkupRenderer::TagStrikeOut, u"strikeout"},
    {u"font", CMarkupRenderer::TagFont, u"font"},
    {u"hr", CMarkupRenderer::TagRule, u""},
    {u"br", CMarkupRenderer::TagBreak, u""},
    {u"\n", CMarkupRenderer::TagBreak, u""},
    {u"t", CMarkupRenderer::TagTab, u""},
    {u"\t", CMarkupRenderer::TagTab, u""},
    {u"left", CMarkupRenderer::TagLeft, u"left"},
    {u"center", CMarkupRenderer::TagCenter, u"center"},
    {u"right", CMarkupRenderer::TagRight, u"right"},
    {u"justify", CMarkupRenderer::TagJustify, u"justify"},
    {u"baseline", CMarkupRenderer::TagBaseline, u"baseline"},
    {u"top", CMarkupRenderer::TagTop, u"top"},
    {u"vcenter", CMarkupRenderer::TagVCenter, u"vcenter"},
    {u"middle", CMarkupRenderer::TagVCenter, u"vcenter"},
    {u"bottom", CMarkupRenderer::TagBottom, u"bottom"},
    {u"bmp", CMarkupRenderer::TagBitmap, u""},
    {u"icon", CMarkupRenderer::TagIcon, u""},
    {u"ilst", CMarkupRenderer::TagImageList, u""},
    {u"string", CMarkupRenderer::TagString, u""},
    {u"span", CMarkupRenderer::TagSpan, u"span"},
    {u"a", CMarkupRenderer::TagLink, u"link"},
};

// Tags without behaviour of their own: each gets the id TagClass, and its look comes from the
// style rule of the same name.
const char16_t *const kClassTags[] = {u"body",
                                      u"h1",
                                      u"h2",
                                      u"h3",
                                      u"h4",
                                      u"h5",
                                      u"h6",
                                      u"code",
                                      u"pre",
                                      u"big",
                                      u"small",
                                      u"sub",
                                      u"sup"};

// No line is wider, and no block taller, than this: sums of widths and heights saturate here
// instead of overflowing.
constexpr int kMaxExtent = 1 << 28;

void Grow(int &value, qint64 by)
{
    // The sum is made in 64 bits before it is clamped, so a line height times a break count of up
    // to 1000 cannot overflow on the way.
    value = int(std::clamp<qint64>(qint64(value) + by, -kMaxExtent, kMaxExtent));
}

int CountSpaces(const QString &text)
{
    // Must count the same characters as PlaceText stops at when it justifies, or the shares of the
    // free pixels would not add up.
    return int(text.count(u' '));
}

// Drawing style letters: g grey, d disabled, l lighter, s shadow.
int StyleLetters(const QString &letters, bool &shadow)
{
    // The letters combine, so "gl" is grey and lighter at once; unknown letters are skipped. The
    // shadow flag is cleared first, so letters without an "s" turn off a shadow the caller had
    // set.
    int style = 0;
    shadow = false;
    for (const QChar c : letters) {
        switch (c.unicode()) {
        case 'g':
            style |= CDrawEffects::ImageGrey;
            break;
        case 'd':
            style |= CDrawEffects::ImageDisabled;
            break;
        case 'l':
            style |= CDrawEffects::ImageLighter;
            break;
        case 's':
            shadow = true;
            break;
        default:
            break;
        }
    }
    return style;
}

// The picture with the pixels of the transparent colour made see-through.
QImage WithoutColour(const QImage &image, COLORREF transparent)
{
    // The conversion makes one pixel one 32-bit QRgb, which the row pointer below relies on.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // The alpha byte is masked off here and in the comparison, so a pixel matches by its colour
    // whatever its opacity. A matching pixel becomes 0, which is fully transparent.
    const QRgb key = CDrawEffects::ToQColor(transparent).rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] & 0xFFFFFF) == key)
                row[x] = 0;
    }
    return out;
}

int ClampSide(int side)
{
    // Sides come from the markup and may be negative or huge. A side clamped to 0 makes the size
    // empty, and TakeImage then reports no picture.
    return std::clamp(side, 0, CMarkupImageFile::MaxSide);
}

} // namespace

// An image of a bmp, icon or ilst tag, ready to be placed.
struct CMarkupRenderer::InlineImage
{
    // Filled only while drawing; measuring needs just the sizes.
    QImage image; // the picture (one frame of an image list) at its own size
    QSize size;   // the size it is drawn at
    QSize room;   // its room in the line: the size, grown by the shadow when it has one
    int style = 0;
    // Used in place of style while the link around the picture is under the mouse. Without a
    // "hotstyle" attribute it equals style.
    int hotStyle = 0;
    bool shadow = false;
    bool hotShadow = false;
};

namespace {} // namespace

// A measurer that is passed in is not owned and must live as long as the renderer uses it; with
// null the renderer makes its own. The style sheet gets the same one, so lengths that depend on
// the font agree with the text widths.
CMarkupRenderer::CMarkupRenderer(ITextMeasurer *measurer)
    : m_measurer(measurer)
{
    if (!m_measurer) {
        m_ownMeasurer = std::make_unique<CQtTextMeasurer>();
        m_measurer = m_ownMeasurer.get();
    }
    m_styles.SetMeasurer(m_measurer);
    for (const TagName &t : kTags)
        m_tags.insert(QString::fromUtf16(t.name), {t.id, QString::fromUtf16(t.cls)});
    for (const char16_t *name : kClassTags)
        m_tags.insert(QString::fromUtf16(name), {TagClass, QString::fromUtf16(name)});
}

CMarkupRenderer::~CMarkupRenderer() = default;

// Set this before PrepareOutput: the offsets add to the room of shadowed pictures, so changing
// them between measuring and drawing would shift the wraps against the stored lines. With both
// offsets 0 no shadow is cast.
void CMarkupRenderer::SetShadow(
    int offsetX, int offsetY, int darkness, bool gradient, int blurX, int blurY)
{
    m_shadowX = offsetX;
    m_shadowY = offsetY;
    m_shadowDarkness = std::clamp(darkness, 0, 100);
    m_shadowGradient = gradient;
    m_shadowBlurX = blurX;
    m_shadowBlurY = blurY;
}

// The measuring pass. It must run before DrawPreparedOutput, and again when the text or a setting
// that affects sizes changes. An m_maxWidth of 0 or less means that lines do not wrap.
QSize CMarkupRenderer::PrepareOutput(const QString &text)
{
    // The old records go first, even for a text that turns out empty, so that nothing of the
    // former text can be drawn, clicked or animated.
    m_lines.clear();
    m_tables.clear();
    m_links.clear();
    m_animations.clear();
    m_animationIndex = 0;
    m_linkCount = 0;
    // A new text starts with no link under the mouse, or its first link would show hovered.
    m_hoverId = NoHover;
    // A tip is a few lines: what lies beyond the limit is left out, so that no text keeps the
    // window busy.
    m_text = CMarkupParser::PreprocessText(text.left(MaxTextLength), m_lineBreaks);
    if (m_text.isEmpty())
        return QSize(0, 0);
    m_drawing = false;
    m_tableDepth = 0;
    m_painter = nullptr;
    m_style.Reset();
    // The "body" rule is the base the whole text inherits from. The drawing pass starts with the
    // same two steps; a different start would give other widths than those recorded.
    m_styles.ApplyRule(QStringLiteral("body"), m_style);
    m_stack.clear();
    m_lineIndex = m_tableIndex = 0;
    QSize size = LayoutBlock(0, m_text.size(), QRect(0, 0, m_maxWidth, 0));
    // A text that takes no room counts as empty, and clearing it makes DrawPreparedOutput return
    // at once.
    if (size.width() <= 0 && size.height() <= 0) {
        m_text.clear();
        return QSize(0, 0);
    }
    // A word or table wider than the limit still reports only the limit. With a limit of 200 the
    // result is at most 201 wide, because of the spare pixel added below.
    if (m_maxWidth > 0)
        size.setWidth(std::min(size.width(), m_maxWidth));
    return QSize(size.width() + 1, size.height() + 1);
}

// The drawing pass. It can be repeated for one PrepareOutput, since it reads the records without
// changing them; rect gives the position and the width in which lines are aligned and tables
// stretched.
void CMarkupRenderer::DrawPreparedOutput(QPainter &painter, const QRect &rect)
{
    if (m_text.isEmpty())
        return;
    // Runs set fonts and pens on the painter as they go; the restore at the end gives the caller
    // its own state back.
    painter.save();
    // Link areas come from the drawn positions; each draw makes them afresh.
    m_links.clear();
    // The counters restart so that the n-th animation and the n-th link get the same numbers as in
    // the measuring pass. The hovered link, kept as a number, is found again this way.
    m_animationIndex = 0;
    m_linkCount = 0;
    m_drawing = true;
    m_tableDepth = 0;
    m_painter = &painter;
    m_style.Reset();
    m_styles.ApplyRule(QStringLiteral("body"), m_style);
    m_stack.clear();
    m_lineIndex = m_tableIndex = 0;
    LayoutBlock(0, m_text.size(), rect);
    // The painter belongs to the caller and is used only during this call.
    m_painter = nullptr;
    m_drawing = false;
    painter.restore();
}

// Stacks the sections of a text range below each other and returns the widest width and the total
// height. LayoutTable calls it for each cell, which makes the layout recursive; m_tableDepth
// bounds that recursion.
QSize CMarkupRenderer::LayoutBlock(qsizetype begin, qsizetype end, const QRect &area)
{
    int y = area.top();
    int widest = 0;
    for (const CMarkupParser::Section &section : CMarkupParser::SplitSections(m_text, begin, end)) {
        // The height is left 0 because sections use only the left edge, the top and the width, and
        // report the height they took.
        const QRect sub(area.left(), y, area.width(), 0);
        // Each level of tables scans its own text again: tables nested deeper than the limit
        // show their content as running text.
        const QSize size = section.table && m_tableDepth < MaxTableDepth
                               ? LayoutTable(section.begin, section.end, sub)
                               : LayoutInline(section.begin, section.end, sub);
        widest = std::max(widest, size.width());
        y += size.height();
    }
    return QSize(widest, y - area.top());
}

// Measuring appends a new record, to be filled in by EndLine; drawing reads the record at
// m_lineIndex. Each call needs one EndLine after it, or the records and the drawn lines fall out
// of step.
void CMarkupRenderer::StartLine(Line &line, const QRect &area, int y)
{
    line = Line();
    line.top = y;
    if (!m_drawing) {
        LineRecord record;
        // The alignment is the one in force when the line starts. An alignment tag met further
        // along the line counts from the next line on.
        record.hAlign = m_style.m_hAlign;
        record.left = area.left();
        m_lines.push_back(record);
        line.record = m_lines.size() - 1;
        return;
    }
    // An index past the end gives an empty record, so a drawing pass with more lines than were
    // measured does not read beyond the list.
    const LineRecord record = m_lineIndex < m_lines.size() ? m_lines[m_lineIndex] : LineRecord();
    const int available = area.width();
    // With 200 pixels available and a line of 150, free is 50: a centred line moves by 25, a
    // right-aligned one by 50. For a line wider than the area free is negative, and these two
    // alignments move it left.
    const int free = available - record.width;
    switch (record.hAlign) {
    case StyleRecord::AlignCenter:
        line.offset = free / 2;
        break;
    case StyleRecord::AlignRight:
        line.offset = free;
        break;
    case StyleRecord::AlignJustify:
        // A line without spaces has no gap to widen and stays at the left. The last line of a
        // paragraph is stretched like the others.
        if (free > 0 && record.gaps > 0) {
            line.justifyExtra = free;
            line.justifyGaps = record.gaps;
        }
        break;
    default:
        break;
    }
    line.height = record.height;
    // Counted from the bottom, so room added by a tall picture lies above the text: with height 40
    // and descent 4 the base line is at 36.
    line.baseline = record.height - record.descent;
}

// Closes the line, moves y down and raises widest. A count above 1 repeats the line's height for
// the blank lines of a "<br>" with a number; these get no records of their own.
void CMarkupRenderer::EndLine(Line &line, int count, int &y, int &widest)
{
    count = std::max(1, count);
    if (!m_drawing) {
        LineRecord &record = m_lines[line.record];
        int height = line.ascent + line.descent;
        int descent = line.descent;
        // An empty line is as high as the current font. The same holds at first for a line with
        // only pictures or rules, as those leave ascent and descent 0.
        if (!line.hasContent || height == 0) {
            height = m_measurer->Height(m_style);
            descent = m_measurer->Descent(m_style);
        }
        // Text of 12 above and 4 below the base line next to a picture 40 high gives max(16, 40) =
        // 40, with the descent still 4.
        height = std::max(height, line.extra);
        record.width = line.lx;
        record.height = height;
        record.descent = descent;
        record.gaps = line.gaps;
        widest = std::max(widest, line.lx);
        Grow(y, qint64(height) * count);
    } else {
        // The advance does not include alignment or justification, so widest comes out as it did
        // when measuring.
        widest = std::max(widest, line.lx);
        Grow(y, qint64(line.height) * count);
        // Moves to the next record; this keeps StartLine in step with the order in which the lines
        // were measured.
        ++m_lineIndex;
    }
}

// Runs before the text is measured or searched for spaces, because a change of case can change
// widths and even the length of the text.
QString CMarkupRenderer::Transform(const QString &text) const
{
    switch (m_style.m_textTransform) {
    case StyleRecord::TransformUpper:
        return text.toUpper();
    case StyleRecord::TransformLower:
        return text.toLower();
    case StyleRecord::TransformCapitalize: {
        // Lower-cases first, then raises the letters a to z at the start and after a space: "hE
        // wORLD" becomes "He World". A run begins after each tag, so a word cut by a tag gets a
        // capital after the tag too.
        QString out = text.toLower();
        for (qsizetype i = 0; i < out.size(); ++i)
            if ((i == 0 || out[i - 1] == u' ') && out[i] >= u'a' && out[i] <= u'z')
                out[i] = QChar(out[i].unicode() - 'a' + 'A');
        return out;
    }
    default:
        return text;
    }
}

// Adds one run to the line, without wrapping. Measuring collects the widths, heights and spaces;
// drawing uses the finished line height to place the run, then advances by the same width.
void CMarkupRenderer::PlaceText(Line &line, const QRect &area, const QString &text)
{
    const int width = m_measurer->TextWidth(text, m_style);
    const int height = m_measurer->Height(m_style);
    const int descent = m_measurer->Descent(m_style);
    if (!m_drawing) {
        Grow(line.lx, width);
        // The parts above and below the base line are kept as separate maxima, so runs of
        // different fonts share one base line.
        line.ascent = std::max(line.ascent, height - descent);
        line.descent = std::max(line.descent, descent);
        line.gaps += CountSpaces(text);
        line.hasContent = true;
        return;
    }
    int top = line.top;
    // The run is placed inside the whole line, whose height may come from another font or a
    // picture.
    switch (m_style.m_vAlign) {
    case StyleRecord::AlignTop:
        break;
    case StyleRecord::AlignMiddle:
        top += (line.height - height) / 2;
        break;
    case StyleRecord::AlignBottom:
        top += line.height - height;
        break;
    default:
        // The default puts the base lines together: in a line whose base line is at 16, a run of
        // height 10 and descent 2 starts 8 pixels down.
        top += line.baseline - (height - descent);
        break;
    }
    QPainter &p = *m_painter;
    p.setFont(m_measurer->Font(m_style));
    p.setPen(CDrawEffects::ToQColor(m_style.m_textColor));
    // Draws one piece at the current position and advances past it. The x position adds up the
    // area's edge, the alignment, the advance so far and the pixels already given to gaps.
    const auto drawPiece = [&](const QString &piece) {
        const int x = area.left() + line.offset + line.lx + line.shift;
        const int w = m_measurer->TextWidth(piece, m_style);
        if (m_style.m_bkMode == StyleRecord::Opaque)
            p.fillRect(QRect(x, top, w, height), CDrawEffects::ToQColor(m_style.m_bkColor));
        // QPainter takes the point on the base line, not the top left corner.
        p.drawText(QPoint(x, top + height - descent), piece);
        // Each piece makes its own area, so a justified or wrapped link consists of several with
        // the same id.
        AddLinkArea(QRect(x, top, w, height));
        line.lx += w;
    };
    if (line.justifyGaps <= 0) {
        drawPiece(text);
        line.hasContent = true;
        return;
    }
    // No justification in the painter: the free pixels go into the gaps, word by word. The
    // advance stays the run's measured width, so that a wrap falls where it fell measuring.
    const int start = line.lx;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype space = text.indexOf(u' ', from);
        // A piece keeps its trailing space, so the extra pixels are added after the space and
        // before the next word. A last piece without a space adds nothing.
        const qsizetype stop = space < 0 ? text.size() : space + 1;
        drawPiece(text.mid(from, stop - from));
        if (space >= 0) {
            // 10 free pixels on 4 gaps make 2 each with 2 left over, so the first two gaps get 3
            // and the others 2: 3 + 3 + 2 + 2 = 10.
            const int each = line.justifyExtra / line.justifyGaps;
            const int rest = line.justifyExtra % line.justifyGaps;
            line.shift += each + (line.gapIndex < rest ? 1 : 0);
            ++line.gapIndex;
        }
        from = stop;
    }
    line.lx = start + width;
    line.hasContent = true;
}

// Turns the tokens of a text range into lines. Text runs are cut at spaces to fit m_maxWidth,
// style tags change m_style, and other tags place something or end the line. The limit is
// m_maxWidth even inside a table cell, not the width of the area, so wraps do not depend on how
// wide a cell is finally drawn.
QSize CMarkupRenderer::LayoutInline(qsizetype begin, qsizetype end, const QRect &area)
{
    int y = area.top();
    int widest = 0;
    Line line;
    StartLine(line, area, y);
    qsizetype pos = begin;
    CMarkupParser::Token token;
    // The line stays open from token to token, so runs with different styles continue on the same
    // line.
    while (CMarkupParser::NextToken(m_text, pos, end, token)) {
        if (token.kind == CMarkupParser::Token::Text) {
            const QString text = Transform(token.text);
            // The run is taken from the front, a line at a time. The last space that fits is
            // found among the run's spaces by steps that double, then by halving (a prefix
            // never gets narrower as it grows): a few measurements a line, none much longer
            // than the line, however long the run.
            std::vector<qsizetype> spaces;
            if (m_maxWidth > 0) {
                for (qsizetype i = text.indexOf(u' '); i >= 0; i = text.indexOf(u' ', i + 1))
                    spaces.push_back(i);
            }
            qsizetype from = 0;
            while (from < text.size()) {
                const QStringView run = QStringView(text).mid(from);
                qsizetype take = run.size(); // this line's piece
                qsizetype next = -1;         // where the rest starts; -1: no wrap
                if (m_maxWidth > 0) {
                    // Tests a prefix of the rest of the run behind what the line already holds.
                    // The sum is made in 64 bits because the advance may already be near
                    // kMaxExtent.
                    const auto fits = [&](qsizetype length) {
                        return qint64(line.lx)
                                   + m_measurer->TextWidth(run.left(length).toString(), m_style)
                               <= m_maxWidth;
                    };
                    // Spaces after the run's first character; the last one that fits, and
                    // the whole run when even the last one fits.
                    const auto first = std::upper_bound(spaces.begin(), spaces.end(), from);
                    auto low = first;         // every space before it fits
                    auto high = spaces.end(); // none from here on fits (end: not known)
                    // The first probes are the 1st, 3rd, 7th and 15th space. If the 7th is the
                    // first to fail, the 3rd is known to fit, and only the 4th to 6th are left for
                    // the halving below.
                    for (ptrdiff_t step = 1; low != spaces.end(); step *= 2) {
                        const auto probe = low + std::min(step, spaces.end() - low) - 1;
                        if (!fits(*probe - from)) {
                            high = probe;
                            break;
                        }
                        low = probe + 1;
                    }
                    const auto failing = std::partition_point(low, high, [&](qsizetype at) {
                        return fits(at - from);
                    });
                    // The length up to the last space that fits, or -1 when not even the first one
                    // does.
                    const qsizetype cut = failing == first ? -1 : *(failing - 1) - from;
                    // With "one two", the only space may fit while the second word does not. The
                    // whole run is therefore tested too; when it fails, the cut after "one" is
                    // used.
                    const bool whole = failing == spaces.end() && fits(run.size());
                    if (whole) {
                        // fits as it is
                    } else if (cut > 0) {
                        take = cut;
                        // The space at the wrap is skipped: it is neither drawn nor counted as a
                        // gap for justification.
                        next = from + cut + 1;
                    } else if (line.hasContent || line.lx > 0) {
                        // Nothing fits beside what is there, so the same text is tried again on a
                        // new line, with from unchanged. This happens once at most per piece, as
                        // the new line is empty. The advance is tested too because a tab moves it
                        // without setting hasContent.
                        EndLine(line, 1, y, widest);
                        StartLine(line, area, y);
                        continue;
                    } else {
                        // Nothing fits on an empty line: its first word goes there anyway, so
                        // that every line takes something and the layout ends.
                        const qsizetype space = run.indexOf(u' ', 1);
                        if (space > 0) {
                            take = space;
                            next = from + space + 1;
                        }
                    }
                }
                PlaceText(line, area, run.left(take).toString());
                // The rest of the run is on the line, which stays open for the next token.
                if (next < 0)
                    break;
                EndLine(line, 1, y, widest);
                StartLine(line, area, y);
                from = next;
            }
            continue;
        }
        const auto found = m_tags.constFind(token.name);
        if (found == m_tags.constEnd())
            continue; // not a tag: dropped with its brackets
        const TagInfo &tag = *found;
        if (token.closing) {
            // A closing tag works only when its class is on top of the stack. In "<b><i></b></i>"
            // the "</b>" finds "italic" there and is dropped, then "</i>" ends the italics and the
            // text stays bold.
            if (!tag.cls.isEmpty() && !m_stack.empty() && m_stack.back().m_name == tag.cls) {
                m_style = m_stack.back();
                m_stack.pop_back();
            }
            continue;
        }
        if (!tag.cls.isEmpty()) {
            // Deeper styles than the limit are not applied (their closing tags find another
            // entry or none).
            if (m_stack.size() >= size_t(MaxStyleDepth))
                continue;
            // The stack holds the style from before the tag, named after the tag's class. ApplyTag
            // then changes m_style alone, and the closing tag copies the saved one back.
            StyleRecord saved = m_style;
            saved.m_name = tag.cls;
            m_stack.push_back(saved);
            ApplyTag(tag, token.attributes);
            continue;
        }
        switch (tag.id) {
        case TagBreak:
            // The attribute text is the number of lines; 0 or less counts as one, and the cap of
            // 1000 limits what one tag can add.
            EndLine(line, std::clamp(CrtAtoI(token.attributes), 1, 1000), y, widest);
            StartLine(line, area, y);
            break;
        case TagTab: {
            const int count = std::clamp(CrtAtoI(token.attributes), 1, 1000);
            // Moves to the next multiple of m_tabWidth, which must be above 0. With a width of 40
            // an advance of 39 goes to 40, and one of 40 goes to 80.
            for (int i = 0; i < count && line.lx < kMaxExtent; ++i)
                line.lx = (line.lx / m_tabWidth + 1) * m_tabWidth;
            break;
        }
        case TagRule: {
            const auto attrs = CMarkupParser::ParseAttributes(token.attributes);
            // "width=77777777777" saturates; no rule is wider than a screen many times over.
            const int width
                = std::clamp(m_styles.LengthValue(CMarkupParser::Attribute(attrs,
                                                                           QStringLiteral("width")),
                                                  area.width(),
                                                  false,
                                                  m_style),
                             0,
                             1 << 20);
            const int size
                = std::clamp(m_styles.LengthValue(CMarkupParser::Attribute(attrs,
                                                                           QStringLiteral("size")),
                                                  m_style.m_borderWidth,
                                                  false,
                                                  m_style),
                             0,
                             1000);
            const COLORREF colour
                = m_styles.ColorValue(CMarkupParser::Attribute(attrs, QStringLiteral("color")),
                                      m_style.m_textColor);
            if (!m_drawing) {
                line.extra = std::max(line.extra, size + 8);
                line.hasContent = true;
            } else {
                // A rule of size 0 is still one pixel, as a pen of width 0 draws.
                const int thickness = std::max(1, size);
                const int x = area.left() + line.offset + line.lx + line.shift;
                m_painter
                    ->fillRect(QRect(x, line.top + (line.height - thickness) / 2, width, thickness),
                               CDrawEffects::ToQColor(colour));
            }
            // A rule advances the line but does not wrap, even when it is wider than the limit.
            Grow(line.lx, width);
            break;
        }
        case TagBitmap:
        case TagIcon:
        case TagImageList: {
            // Called in both passes before any decision to skip the picture, because it also
            // advances the animation counter.
            const InlineImage image = TakeImage(tag.id, token.attributes);
            if (image.room.isEmpty())
                break; // no picture takes no room
            // Wraps only when something is before the picture. On an empty line a picture that is
            // too wide is placed anyway, since a new line would not help.
            if (m_maxWidth > 0 && line.lx > 0 && line.lx + image.room.width() > m_maxWidth) {
                EndLine(line, 1, y, widest);
                StartLine(line, area, y);
            }
            PlaceImage(line, area, image);
            break;
        }
        case TagString: {
            // One unbroken run: it moves to the next line whole when it does not fit.
            const QString text = Transform(StringTag(token.attributes));
            if (text.isEmpty())
                break;
            if (m_maxWidth > 0 && line.lx > 0
                && line.lx + m_measurer->TextWidth(text, m_style) > m_maxWidth) {
                EndLine(line, 1, y, widest);
                StartLine(line, area, y);
            }
            PlaceText(line, area, text);
            break;
        }
        default:
            break;
        }
    }
    // Closes the line still open, even when there was no token, so the record from the last
    // StartLine gets its sizes.
    EndLine(line, 1, y, widest);
    return QSize(widest, y - area.top());
}

// Changes m_style for one opening tag. The caller has already put the former style on the stack,
// so nothing has to be undone here.
void CMarkupRenderer::ApplyTag(const TagInfo &tag, const QString &attributes)
{
    StyleRecord &s = m_style;
    switch (tag.id) {
    case TagBold:
        // Doubles the weight up to 900: 400 becomes 800, and a second "<b>" inside the first makes
        // it 900.
        s.m_weight = std::min(s.m_weight * 2, 900);
        break;
    case TagItalic:
        // Toggles, so an italic tag inside italic text makes it upright; underline and strikeout
        // work the same way.
        s.m_italic = !s.m_italic;
        break;
    case TagUnderline:
        s.m_underline = !s.m_underline;
        break;
    case TagStrikeOut:
        s.m_strikeOut = !s.m_strikeOut;
        break;
    case TagFont:
        // Attributes act in the order they are written, so a later one sees and may replace what
        // an earlier one set.
        for (const auto &[name, value] : CMarkupParser::ParseAttributes(attributes)) {
            if (name == u"face") {
                s.m_face = value;
            } else if (name == u"size") {
                s.m_fontSize = m_styles.LengthValue(value, s.m_fontSize, true, s);
            } else if (name == u"color") {
                s.m_textColor = m_styles.ColorValue(value, s.m_textColor);
            } else if (name == u"weight") {
                // The declaration is applied to a copy, and only the weight is taken from it.
                // Whatever else the value might set stays out of the style.
                StyleRecord probe = s;
                m_styles.ApplyDeclarations(QStringLiteral("font-weight:") + value, probe);
                s.m_weight = probe.m_weight;
            } else if (name == u"bkgnd") {
                // Disabled, text gets no background at all; otherwise the opaque mode makes
                // PlaceText fill the box behind each piece.
                if (value.isEmpty() || value == u"transparent" || !m_styles.IsEnabled()) {
                    s.m_bkMode = StyleRecord::Transparent;
                } else {
                    s.m_bkColor = m_styles.ColorValue(value, s.m_bkColor);
                    s.m_bkMode = StyleRecord::Opaque;
                }
            } else if (name == u"style") {
                // A "-" holds for the next known letter only: "-bu" turns bold off and underline
                // on. An unknown letter does not use it up, so "-xb" still turns bold off.
                bool on = true;
                for (const QChar c : value) {
                    const int flag = on ? 1 : 0;
                    switch (c.unicode()) {
                    case '-':
                        on = false;
                        continue;
                    case '+':
                        on = true;
                        continue;
                    case 'b':
                        s.m_weight = on ? 700 : 400;
                        break;
                    case 'i':
                        s.m_italic = flag;
                        break;
                    case 'u':
                        s.m_underline = flag;
                        break;
                    case 's':
                        s.m_strikeOut = flag;
                        break;
                    case 'o':
                        s.m_overline = flag;
                        break;
                    default:
                        continue;
                    }
                    on = true;
                }
            }
        }
        break;
    case TagLeft:
    case TagCenter:
    case TagRight:
    case TagJustify:
        // Relies on the ids from TagLeft to TagJustify being consecutive and in the same order as
        // the alignment values of StyleRecord.
        s.m_hAlign = tag.id - TagLeft;
        break;
    case TagBaseline:
        s.m_vAlign = StyleRecord::AlignBaseline;
        break;
    case TagTop:
        s.m_vAlign = StyleRecord::AlignTop;
        break;
    case TagVCenter:
        s.m_vAlign = StyleRecord::AlignMiddle;
        break;
    case TagBottom:
        s.m_vAlign = StyleRecord::AlignBottom;
        break;
    case TagClass:
        m_styles.ApplyRule(tag.cls, s);
        break;
    case TagSpan: {
        const QString classes = CMarkupParser::Attribute(CMarkupParser::ParseAttributes(attributes),
                                                         QStringLiteral("class"));
        // The rules are applied in the order the names are written, so a later class overrides an
        // earlier one where both set the same thing.
        for (const QString &name : classes.split(u' ', Qt::SkipEmptyParts))
            m_styles.ApplyRule(u'.' + name, s);
        break;
    }
    case TagLink: {
        const auto attrs = CMarkupParser::ParseAttributes(attributes);
        bool isHref = false, isMsg = false;
        const QString href = CMarkupParser::Attribute(attrs, QStringLiteral("href"), &isHref);
        const QString msg = CMarkupParser::Attribute(attrs, QStringLiteral("msg"), &isMsg);
        // Kind 1 is opened as an address by Click, kind 2 is sent as a message, and 0 is no link.
        // When both attributes are given, "href" wins.
        s.m_linkKind = isHref ? 1 : isMsg ? 2 : 0;
        s.m_linkTarget = isHref ? href : msg;
        // Ids count the links of a pass in layout order from 0. An anchor without "href" or "msg"
        // gets -1 and takes no number; the test for >= 0 below also keeps it from looking hovered.
        s.m_linkId = s.m_linkKind ? m_linkCount++ : -1;
        m_styles.ApplyRule(s.m_linkId >= 0 && s.m_linkId == m_hoverId ? QStringLiteral("a:hover")
                                                                      : QStringLiteral("a:link"),
                           s);
        break;
    }
    default:
        break;
    }
}

// Used for a table and for its cells. It writes into s and returns what has no place in a style:
// the spans, and whether a width or height was given, which a value of 0 alone could not tell.
CMarkupRenderer::SpanAttributes CMarkupRenderer::ApplyTableAttributes(const QString &attributes,
                                                                      StyleRecord &s,
                                                                      int available)
{
    SpanAttributes spans;
    constexpr int kLimit = 1 << 20; // no table or border is wider than this many pixels
    for (const auto &attribute : CMarkupParser::ParseAttributes(attributes)) {
        const QString &name = attribute.first;
        const QString &value = attribute.second;
        const auto length = [&](int reference) {
            return std::clamp(m_styles.LengthValue(value, reference, false, s), 0, kLimit);
        };
        if (name == u"cellpadding") {
            s.m_padding = std::min(length(s.m_padding), 1000);
        } else if (name == u"cellspacing") {
            s.m_margin = std::min(length(s.m_margin), 1000);
        } else if (name == u"background") {
            // "file:" alone is five characters long, so a shorter or equal value names no picture.
            if (value.size() > 5)
                s.m_string = value;
        } else if (name == u"rowspan") {
            spans.rowSpan = CrtAtoI(value);
        } else if (name == u"colspan") {
            spans.colSpan = CrtAtoI(value);
        } else if (name == u"border") {
            s.m_borderWidth = std::min(length(s.m_borderWidth), 100);
            // A width of 0 removes the line, while a positive one makes it solid only if there was
            // none. A style from an earlier "borderstyle" or a rule is therefore kept.
            if (s.m_borderWidth == 0)
                s.m_borderStyle = CDrawEffects::LineNone;
            else if (s.m_borderStyle == CDrawEffects::LineNone)
                s.m_borderStyle = CDrawEffects::LineSolid;
        } else if (name == u"borderstyle") {
            m_styles.ApplyDeclarations(QStringLiteral("border-style:") + value, s);
        } else if (name == u"bordercolor") {
            s.m_borderLight = s.m_borderDark = m_styles.ColorValue(value, s.m_borderLight);
        } else if (name == u"bordercolorlight") {
            s.m_borderLight = m_styles.ColorValue(value, s.m_borderLight);
        } else if (name == u"bordercolordark") {
            s.m_borderDark = m_styles.ColorValue(value, s.m_borderDark);
        } else if (name == u"bgcolor") {
            s.m_bkColor = m_styles.ColorValue(value, s.m_bkColor);
            // A colour implies a solid fill, so "bgeffect" has to be written after "bgcolor" to
            // take effect.
            s.m_bkEffect = CDrawEffects::Solid;
        } else if (name == u"bgmidcolor") {
            s.m_bkMidColor = m_styles.ColorValue(value, s.m_bkMidColor);
        } else if (name == u"bgendcolor") {
            s.m_bkEndColor = m_styles.ColorValue(value, s.m_bkEndColor);
        } else if (name == u"bgeffect") {
            s.m_bkEffect = CDrawEffects::EffectFromName(value);
        } else if (name == u"align") {
            if (value == u"left")
                s.m_hAlign = StyleRecord::AlignLeft;
            else if (value == u"center")
                s.m_hAlign = StyleRecord::AlignCenter;
            else if (value == u"right")
                s.m_hAlign = StyleRecord::AlignRight;
        } else if (name == u"valign") {
            // Applied to a copy so that only the vertical alignment is taken over.
            StyleRecord probe = s;
            m_styles.ApplyDeclarations(QStringLiteral("vertical-align:") + value, probe);
            s.m_vAlign = probe.m_vAlign;
        } else if (name == u"width") {
            s.m_width = length(available);
            spans.widthGiven = true;
        } else if (name == u"height") {
            s.m_height = length(0);
            spans.heightGiven = true;
        }
    }
    // A style sheet can make these negative ("margin:-50%"); a table has no use for that.
    s.m_borderWidth = std::clamp(s.m_borderWidth, 0, 100);
    s.m_margin = std::clamp(s.m_margin, 0, 1000);
    s.m_padding = std::clamp(s.m_padding, 0, 1000);
    // Comes last so that it overrides the border colours set by attributes or rules.
    if (!m_styles.IsEnabled())
        s.m_borderLight = s.m_borderDark = m_styles.DisabledColor();
    return spans;
}

// What is not reset here is inherited, such as fonts, colours, alignment and padding. This is how
// a "cellpadding" on the table reaches its cells.
StyleRecord CMarkupRenderer::CellBase(const StyleRecord &table) const
{
    // A cell starts from its table's style without the table's background and border: the
    // background shows through and the border is the table's, unless the cell has its own.
    StyleRecord cell = table;
    cell.m_bkEffect = CDrawEffects::Transparent;
    cell.m_borderStyle = CDrawEffects::LineNone;
    cell.m_borderWidth = 0;
    cell.m_string.clear();
    cell.m_width = cell.m_height = 0;
    return cell;
}

// An effect takes precedence over a picture. While measuring there is no painter, and nothing is
// drawn.
void CMarkupRenderer::FillBackground(const StyleRecord &style, const QRect &rect)
{
    // Disabled, every background is transparent.
    if (!m_painter || rect.isEmpty() || !m_styles.IsEnabled())
        return;
    if (style.m_bkEffect != CDrawEffects::Transparent) {
        m_effects.FillEffect(*m_painter,
                             style.m_bkEffect,
                             rect,
                             style.m_bkColor,
                             style.m_bkMidColor,
                             style.m_bkEndColor,
                             5);
        return;
    }
    // "file:<path>" or "idres:<id>", the program's picture of that id as inline pictures take it;
    // pictures inside other modules ("iddll:") do not exist here.
    QImage tile;
    if (style.m_string.startsWith(QLatin1String("file:")))
        tile = CMarkupImageFile::Load(style.m_string.mid(5));
    else if (style.m_string.startsWith(QLatin1String("idres:")))
        tile = Resources().Image(CrtAtoI(style.m_string.mid(6)));
    // A picture that cannot be loaded leaves the background as it is.
    if (!tile.isNull())
        CDrawEffects::BitBltRect(*m_painter,
                                 rect.left(),
                                 rect.top(),
                                 rect.width(),
                                 rect.height(),
                                 tile,
                                 0,
                                 0,
                                 tile.width(),
                                 tile.height());
}

// Measuring lays out the cells first, derives column and row sizes from them and stores the result
// in m_tables. Drawing takes that result, widens the columns to the area where there is room, and
// draws the cells in place. m_style and m_stack are used for the cells and given back at the end.
QSize CMarkupRenderer::LayoutTable(qsizetype begin, qsizetype end, const QRect &area)
{
    const CMarkupParser::Table table = CMarkupParser::ParseTable(m_text, begin, end);
    const StyleRecord outer = m_style;
    const std::vector<StyleRecord> outerStack = m_stack;
    const int available = std::max(0, area.width());
    ++m_tableDepth;
    // Lowers the depth on each way out, the early return of the drawing pass included.
    struct DepthGuard
    {
        int &depth;
        ~DepthGuard() { --depth; }
    } depthGuard{m_tableDepth};

    StyleRecord tableStyle = outer;
    // The size and the background belong to the surrounding element; taken over, they would apply
    // to this table a second time.
    tableStyle.m_width = tableStyle.m_height = 0;
    tableStyle.m_bkEffect = CDrawEffects::Transparent;
    tableStyle.m_string.clear();
    const SpanAttributes tableAttrs = ApplyTableAttributes(table.attributes, tableStyle, available);

    // Cell styles and spans in text order.
    std::vector<StyleRecord> cellStyles;
    std::vector<SpanAttributes> cellAttrs;
    // Points into table, which is const and lives to the end of the method.
    std::vector<const CMarkupParser::Cell *> cellText;
    std::vector<std::vector<std::pair<int, int>>> spans;
    for (const CMarkupParser::Row &row : table.rows) {
        spans.emplace_back();
        for (const CMarkupParser::Cell &cell : row.cells) {
            StyleRecord style = CellBase(tableStyle);
            const SpanAttributes a = ApplyTableAttributes(cell.attributes, style, available);
            spans.back().emplace_back(a.rowSpan, a.colSpan);
            cellStyles.push_back(style);
            cellAttrs.push_back(a);
            cellText.push_back(&cell);
        }
    }

    // Nested tables come after this one in both passes: the index is taken before the cells.
    const size_t index = m_tableIndex++;
    if (!m_drawing) {
        // Reserves this table's place before its cells can add nested tables behind it. The result
        // is built in a local and stored by index at the end, since a reference into the list
        // could dangle once it grows.
        m_tables.emplace_back();
        CTableLayout layout;
        int columns = 0;
        layout.m_cells = CTableLayout::PlaceCells(spans, &columns);
        std::vector<CTableLayout::Span> colSpans, rowSpans;
        layout.m_fixed.assign(size_t(columns), false);
        for (CTableLayout::Cell &cell : layout.m_cells) {
            const size_t k = size_t(cell.source);
            const StyleRecord &style = cellStyles[k];
            m_style = style;
            // An empty stack keeps a closing tag inside the cell from ending a style opened
            // outside the table.
            m_stack.clear();
            // The empty area measures the content at its natural size, with lines wrapping at
            // m_maxWidth alone. The final column widths are not known yet.
            const QSize content = LayoutBlock(cellText[k]->begin, cellText[k]->end, QRect());
            const int inset = CTableLayout::BorderInset(style.m_borderStyle, style.m_borderWidth)
                              + style.m_padding;
            // The inset, border plus padding, applies on both sides: content 100 wide with an
            // inset of 5 needs 110.
            cell.width = content.width() + 2 * inset;
            cell.height = content.height() + 2 * inset;
            // Kept for drawing, where the cell may be higher than its content and vertical
            // alignment shares out the difference.
            cell.contentHeight = content.height();
            if (cellAttrs[k].widthGiven) {
                // A given width is a minimum, so wider content still gets its room. The columns
                // the cell covers are marked as fixed, and the marks go to ShareFreeWidth when the
                // table is drawn.
                cell.width = std::max(cell.width, style.m_width);
                cell.fixedWidth = true;
                for (int c = cell.col; c < cell.col + cell.colSpan && c < columns; ++c)
                    layout.m_fixed[size_t(c)] = true;
            }
            if (cellAttrs[k].heightGiven)
                cell.height = std::max(cell.height, style.m_height);
            colSpans.push_back({cell.col, cell.colSpan, cell.width});
            rowSpans.push_back({cell.row, cell.rowSpan, cell.height});
        }
        layout.m_columns = CTableLayout::SettleSizes(columns, colSpans, false);
        // The count comes from the table's text, so rows without cells are included.
        layout.m_rows = CTableLayout::SettleSizes(int(table.rows.size()), rowSpans, true);
        layout.m_spacing = tableStyle.m_margin;
        layout.m_inset = CTableLayout::BorderInset(tableStyle.m_borderStyle,
                                                   tableStyle.m_borderWidth);
        int width = CTableLayout::Extent(layout.m_columns, layout.m_spacing) + 2 * layout.m_inset;
        int height = CTableLayout::Extent(layout.m_rows, layout.m_spacing) + 2 * layout.m_inset;
        // A given table size is a minimum too and cannot cut off the cells.
        if (tableAttrs.widthGiven)
            width = std::max(width, tableStyle.m_width);
        if (tableAttrs.heightGiven)
            height = std::max(height, tableStyle.m_height);
        layout.m_size = QSize(width, height);
        m_tables[index] = layout;
        m_style = outer;
        m_stack = outerStack;
        return layout.m_size;
    }

    // Without a record from measuring there is nothing to place, so the table takes no room.
    if (index >= m_tables.size())
        return QSize(0, 0);
    // A reference will do here, because the list does not grow while drawing.
    const CTableLayout &layout = m_tables[index];
    // Widened as a copy: the stored columns must stay as measured for the next drawing, which may
    // have another width.
    std::vector<int> columns = layout.m_columns;
    const int s = layout.m_spacing;
    int width = CTableLayout::Extent(columns, s) + 2 * layout.m_inset;
    if (width < available) {
        // With 180 pixels measured and 200 available, 20 are offered to the columns. The width is
        // then computed again from what they took.
        CTableLayout::ShareFreeWidth(columns, layout.m_fixed, available - width);
        width = CTableLayout::Extent(columns, s) + 2 * layout.m_inset;
    }
    // The measured size may exceed the columns because of a given table width.
    width = std::max(width, layout.m_size.width());
    int left = area.left();
    // Whatever the columns did not take up moves the table by its alignment.
    if (width < available) {
        if (tableStyle.m_hAlign == StyleRecord::AlignCenter)
            left += (available - width) / 2;
        else if (tableStyle.m_hAlign == StyleRecord::AlignRight)
            left += available - width;
    }
    const QRect rect(left, area.top(), width, layout.m_size.height());
    // Background and border of the table go first, so that the cells are drawn over them.
    FillBackground(tableStyle, rect);
    CDrawEffects::DrawRectLines(*m_painter,
                                rect,
                                tableStyle.m_borderStyle,
                                tableStyle.m_borderLight,
                                tableStyle.m_borderDark,
                                tableStyle.m_borderWidth);
    // The order must be the one used in measuring: the contents of the cells take their line
    // records, nested tables, animations and link ids one after another.
    for (const CTableLayout::Cell &cell : layout.m_cells) {
        const size_t k = size_t(cell.source);
        if (k >= cellText.size())
            continue;
        const StyleRecord &style = cellStyles[k];
        // The columns are the widened ones, the rows those measured; both skip the table's own
        // border first.
        const QRect box(rect.left() + layout.m_inset
                            + CTableLayout::TrackOffset(columns, s, cell.col),
                        rect.top() + layout.m_inset
                            + CTableLayout::TrackOffset(layout.m_rows, s, cell.row),
                        CTableLayout::SpanExtent(columns, s, cell.col, cell.colSpan),
                        CTableLayout::SpanExtent(layout.m_rows, s, cell.row, cell.rowSpan));
        FillBackground(style, box);
        CDrawEffects::DrawRectLines(*m_painter,
                                    box,
                                    style.m_borderStyle,
                                    style.m_borderLight,
                                    style.m_borderDark,
                                    style.m_borderWidth);
        const int inset = CTableLayout::BorderInset(style.m_borderStyle, style.m_borderWidth)
                          + style.m_padding;
        const QRect inner = box.adjusted(inset, inset, -inset, -inset);
        // With 60 pixels inside and content 20 high, middle alignment starts 20 down and bottom
        // alignment 40. The same value stays in m_style and also places the runs within their
        // lines.
        int top = inner.top();
        if (style.m_vAlign == StyleRecord::AlignMiddle)
            top += (inner.height() - cell.contentHeight) / 2;
        else if (style.m_vAlign == StyleRecord::AlignBottom)
            top += inner.height() - cell.contentHeight;
        m_style = style;
        m_stack.clear();
        // The inner width only aligns lines and stretches nested tables. Wraps follow m_maxWidth
        // as before, so the lines match their records.
        LayoutBlock(cellText[k]->begin,
                    cellText[k]->end,
                    QRect(inner.left(), top, std::max(0, inner.width()), 0));
    }
    m_style = outer;
    m_stack = outerStack;
    return QSize(width, layout.m_size.height());
}

// The program's own resources are made at the first use, if no others were set by then.
IMarkupResources &CMarkupRenderer::Resources()
{
    if (!m_resources) {
        m_ownResources = std::make_unique<CProgramResources>();
        m_resources = m_ownResources.get();
    }
    return *m_resources;
}

void CMarkupRenderer::SetResources(IMarkupResources *resources)
{
    // Not owned, so it must outlive its use here. Null brings back the default at the next
    // request.
    m_resources = resources;
}

void CMarkupRenderer::SetUrlOpener(IUrlOpener *opener)
{
    m_opener = opener;
}

void CMarkupRenderer::SetRedrawTarget(HWND window, UINT message, LPARAM param)
{
    m_redrawWindow = window;
    // Without a window the message and parameter are cleared too, and SetCursor sends nothing.
    m_redrawMessage = window ? message : 0;
    m_redrawParam = window ? param : 0;
}

// The message carries the address of the link's text in its WPARAM. That text exists only while
// the message is being handled, so the receiver must copy what it wants to keep.
void CMarkupRenderer::SetMessageLinkTarget(HWND window, UINT message, LPARAM param)
{
    m_linkWindow = window;
    m_linkMessage = message;
    m_linkParam = param;
}

// Finds the picture of a tag and works out its drawn size, styles and room. On a failure the room
// stays empty, and LayoutInline then skips the tag.
CMarkupRenderer::InlineImage CMarkupRenderer::TakeImage(int tag, const QString &attributes)
{
    InlineImage out;
    const auto attrs = CMarkupParser::ParseAttributes(attributes);
    const auto value = [&](const char *name, bool *found = nullptr) {
        return CMarkupParser::Attribute(attrs, QString::fromLatin1(name), found);
    };
    bool hasHandle = false, hasIdres = false, hasFile = false;
    const uint32_t handle = CrtStrToUL(value("handle", &hasHandle), 0);
    const int idres = CrtAtoI(value("idres", &hasIdres));
    const QString file = value("file", &hasFile);
    // "iddll"/"srcdll" name pictures inside program modules, which this system does not have:
    // such an image is simply absent.
    const auto load = [&]() -> QImage {
        // When several sources are given, the handle comes before the resource id and the id
        // before the file.
        if (hasHandle)
            return CIconRegistry::Find(handle);
        if (hasIdres)
            return Resources().Image(idres);
        if (hasFile)
            return CMarkupImageFile::Load(file);
        return QImage();
    };

    QImage picture;
    QSize own;
    if (tag == TagIcon) {
        if (hasHandle) {
            // An icon by handle is used as it is, at its own size.
            picture = CIconRegistry::Find(handle);
            own = CDrawEffects::GetIconSize(picture);
            out.size = own;
        } else {
            picture = load();
            // An icon from another source takes its size from the attributes, with IconSize as the
            // reference instead of the picture's own size.
            out.size
                = QSize(ClampSide(m_styles.LengthValue(value("width"), IconSize, false, m_style)),
                        ClampSide(m_styles.LengthValue(value("height"), IconSize, false, m_style)));
        }
    } else if (tag == TagBitmap) {
        picture = load();
        own = CDrawEffects::GetBitmapSize(picture);
    } else {
        // An image list: a strip of equal frames. Without a source the renderer's own image
        // list would be used; this program sets none.
        const QImage strip = load();
        if (strip.isNull())
            return out;
        const QSize stripSize = strip.size();
        bool hasCx = false, hasCy = false;
        int cx = m_styles.LengthValue(value("cx", &hasCx), 0, false, m_style);
        int cy = m_styles.LengthValue(value("cy", &hasCy), 0, false, m_style);
        if (!hasCx && !hasCy)
            cx = cy = std::min(stripSize.width(), stripSize.height());
        else if (!hasCx)
            cx = cy;
        else if (!hasCy)
            cy = cx;
        // Also keeps the divisions below from dividing by 0.
        if (cx <= 0 || cy <= 0)
            return out;
        // Frames cut off at the edge are not counted: a strip 100 wide with frames of 16 has 6
        // columns.
        const int columns = stripSize.width() / cx;
        const int rows = stripSize.height() / cy;
        const int count = columns * rows;
        int frame = std::max(0, CrtAtoI(value("index")));
        const int speed = CrtAtoI(value("speed"));
        if (speed > 0) {
            if (!m_drawing) {
                // Registered while measuring, once for each animated tag. Both passes then read
                // the current frame through m_animationIndex, which is where StepAnimation's
                // changes come in.
                m_animations.push_back({frame, count, 0, speed});
            }
            if (m_animationIndex < m_animations.size())
                frame = m_animations[m_animationIndex].frame;
            ++m_animationIndex;
        }
        // A strip smaller than one frame has a count of 0 and ends here as well, before the
        // division by columns.
        if (frame >= count)
            return out;
        // Frames run from left to right, then down. With 6 columns of 16 by 16, frame 8 is column
        // 2 of row 1, at x 32 and y 16.
        picture = strip.copy((frame % columns) * cx, (frame / columns) * cy, cx, cy);
        own = QSize(cx, cy);
    }
    if (picture.isNull())
        return out;
    // Icons already have their size; the others use the picture's or frame's own size as the
    // reference for "width" and "height".
    if (tag != TagIcon) {
        out.size
            = QSize(ClampSide(m_styles.LengthValue(value("width"), own.width(), false, m_style)),
                    ClampSide(m_styles.LengthValue(value("height"), own.height(), false, m_style)));
    }
    if (out.size.isEmpty())
        return out;

    bool styleGiven = false, hotGiven = false, masked = false;
    const QString style = value("style", &styleGiven);
    const QString hotStyle = value("hotstyle", &hotGiven);
    const QString mask = value("mask", &masked);
    out.style = StyleLetters(style, out.shadow);
    // The hovered look starts as the normal one and is replaced as a whole by "hotstyle", shadow
    // included.
    out.hotStyle = out.style;
    out.hotShadow = out.shadow;
    if (hotGiven)
        out.hotStyle = StyleLetters(hotStyle, out.hotShadow);
    out.room = out.size;
    // The shadow needs room beside the picture, and only an offset casts one.
    if ((out.shadow || out.hotShadow) && (m_shadowX || m_shadowY))
        out.room += QSize(std::max(0, m_shadowX), std::max(0, m_shadowY));
    if (m_drawing)
        out.image = masked ? WithoutColour(picture, m_styles.ColorValue(mask, 0)) : picture;
    return out;
}

// Places a picture by its room, not its drawn size. The measuring and drawing branches advance by
// the same width, which keeps later wraps in place.
void CMarkupRenderer::PlaceImage(Line &line, const QRect &area, const InlineImage &image)
{
    const int w = image.room.width();
    const int h = image.room.height();
    if (!m_drawing) {
        Grow(line.lx, w);
        line.extra = std::max(line.extra, h);
        line.hasContent = true;
        return;
    }
    int top = line.top;
    switch (m_style.m_vAlign) {
    case StyleRecord::AlignTop:
        break;
    case StyleRecord::AlignMiddle:
        top += (line.height - h) / 2;
        break;
    case StyleRecord::AlignBottom:
        top += line.height - h;
        break;
    default:
        // Bottom on the base line, but never above the line it raised.
        top = std::max(line.top, line.top + line.baseline - h);
        break;
    }
    const int x = area.left() + line.offset + line.lx + line.shift;
    const bool hover = m_style.m_linkId >= 0 && m_style.m_linkId == m_hoverId;
    const int style = hover ? image.hotStyle : image.style;
    // The room may have been grown for the other state's shadow, so the one for the current state
    // is chosen here.
    const bool shadow = (hover ? image.hotShadow : image.shadow) && (m_shadowX || m_shadowY);
    CDrawEffects::Shadow cast;
    cast.offsetX = m_shadowX;
    cast.offsetY = m_shadowY;
    cast.darkness = m_shadowDarkness;
    cast.gradient = m_shadowGradient;
    cast.blurX = m_shadowBlurX;
    cast.blurY = m_shadowBlurY;
    CDrawEffects::DrawBitmapEffect(*m_painter,
                                   x,
                                   top,
                                   image.size.width(),
                                   image.size.height(),
                                   image.image,
                                   style,
                                   shadow ? &cast : nullptr);
    // The link area covers the room, shadow included, while the picture above is drawn at its own
    // size.
    AddLinkArea(QRect(x, top, w, h));
    line.lx += w;
    line.hasContent = true;
}

QString CMarkupRenderer::StringTag(const QString &attributes)
{
    const auto attrs = CMarkupParser::ParseAttributes(attributes);
    bool hasIdres = false;
    const QString idres = CMarkupParser::Attribute(attrs, QStringLiteral("idres"), &hasIdres);
    // "iddll" is read only when there is no "idres". An id of 0 stands for no string and gives an
    // empty text, which LayoutInline skips.
    const int id = CrtAtoI(hasIdres ? idres
                                    : CMarkupParser::Attribute(attrs, QStringLiteral("iddll")));
    return id ? Resources().String(id) : QString();
}

// Lines count from 0: for "a" and "b" separated by a line break, n = 1 gives "b". An id of 0 or a
// line out of range gives an empty string.
QString CMarkupRenderer::GetStringResourceLine(int id, int n)
{
    if (id == 0 || n < 0)
        return QString();
    const QStringList lines = Resources().String(id).split(u'\n');
    return n < lines.size() ? lines[n] : QString();
}

void CMarkupRenderer::AddLinkArea(const QRect &rect)
{
    // Does nothing while measuring, since positions are known only when drawing.
    if (m_drawing && m_style.m_linkKind && m_style.m_linkId >= 0)
        m_links.push_back({rect, m_style.m_linkKind, m_style.m_linkId, m_style.m_linkTarget});
}

// Returns an index into m_links, or -1. The right and bottom edges count as inside: an area at 10
// with width 20 is hit from 10 to 30. Where areas touch, the one drawn first wins.
int CMarkupRenderer::HitTest(const QPoint &point) const
{
    for (size_t i = 0; i < m_links.size(); ++i) {
        const QRect &r = m_links[i].rect;
        if (point.x() >= r.left() && point.x() <= r.left() + r.width() && point.y() >= r.top()
            && point.y() <= r.top() + r.height())
            return int(i);
    }
    return -1;
}

// Tracks the link under the mouse and asks for a redraw when it changes. It works on the areas of
// the last drawing, so before the first one no link is found.
bool CMarkupRenderer::SetCursor(const QPoint &point)
{
    const int index = HitTest(point);
    const int id = index < 0 ? NoHover : m_links[size_t(index)].id;
    // Link ids are compared, not area indexes, so moving between two pieces of one wrapped link
    // causes no redraw.
    if (id != m_hoverId) {
        m_hoverId = id;
        if (m_redrawWindow)
            SendMessage(m_redrawWindow,
                        m_redrawMessage,
                        static_cast<WPARAM>(static_cast<intptr_t>(id)),
                        m_redrawParam);
    }
    return index >= 0 && !m_links[size_t(index)].text.isEmpty() && m_handCursor;
}

// Returns true when the click was handled: an address was opened or a message was sent.
bool CMarkupRenderer::Click(const QPoint &point)
{
    const int index = HitTest(point);
    if (index < 0)
        return false;
    // A copy: the send may lay the text out again.
    const LinkArea link = m_links[size_t(index)];
    if (link.text.isEmpty())
        return false;
    if (link.kind == 1)
        return GotoUrl(link.text);
    if (!m_linkWindow)
        return false;
    // SendMessage returns only after the message was handled, so the local copy lives long enough
    // for its address to be passed.
    SendMessage(m_linkWindow, m_linkMessage, reinterpret_cast<WPARAM>(&link.text), m_linkParam);
    return true;
}

bool CMarkupRenderer::GotoUrl(const QString &url)
{
    if (!m_opener) {
        m_ownOpener = std::make_unique<CDesktopUrlOpener>();
        m_opener = m_ownOpener.get();
    }
    // The fallback is tried only when Open reports failure, and its result is then the answer.
    return m_opener->Open(url) || m_opener->OpenFallback(url);
}

// Advances the animations by one tick and returns whether a frame changed, so the caller can
// redraw only when needed. The frames of a strip are equal in size, so the text need not be
// measured again.
bool CMarkupRenderer::StepAnimation()
{
    bool changed = false;
    for (Animation &a : m_animations) {
        if (a.count <= 0 || a.ticksPerFrame <= 0)
            continue;
        // With ticksPerFrame 3 the frame changes on every third call.
        if (++a.tick < a.ticksPerFrame)
            continue;
        a.tick = 0;
        // Wraps to the first frame after the last one. A strip with a single frame stays at 0 and
        // reports no change.
        const int next = a.frame + 1 >= a.count ? 0 : a.frame + 1;
        changed = changed || next != a.frame;
        a.frame = next;
    }
    return changed;
}
