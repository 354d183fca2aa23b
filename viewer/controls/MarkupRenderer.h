#pragma once

#include "viewer/controls/DrawEffects.h"
#include "viewer/controls/MarkupParser.h"
#include "viewer/controls/MarkupStyles.h"
#include "viewer/controls/StyleRecord.h"
#include "viewer/controls/TableLayout.h"

#include "platform/base/WinTypes.h"

#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class IMarkupResources;
class ITextMeasurer;
class IUrlOpener;
class QPainter;

// Turns a short HTML-like text into a measured and drawn block. Every layout runs twice over
// the same text with the same code: PrepareOutput measures (recording line sizes and table
// layouts), DrawPreparedOutput reads those back and paints.
class CMarkupRenderer
{
public:
    // Tag ids.
    enum Tag {
        TagBold = 1,
        TagItalic,
        TagUnderline,
        TagStrikeOut,
        TagFont,
        TagRule,
        TagBreak,
        TagTab,
        TagLeft,
        TagCenter,
        TagRight,
        TagJustify,
        TagBaseline,
        TagTop,
        TagVCenter,
        TagBottom,
        TagBitmap,
        TagIcon,
        TagImageList,
        TagString,
        TagClass,
        TagSpan,
        TagLink,
    };

    struct LineRecord
    {
        int width = 0;
        int height = 0;
        int descent = 0;
        int hAlign = 0;
        int gaps = 0; // spaces on the line, for justification
        int left = 0;
    };

    // A drawn piece of a link, for hit tests.
    struct LinkArea
    {
        QRect rect;
        int kind = 0; // 1 address, 2 message
        int id = 0;   // links are numbered in text order from 0
        QString text;
    };
    // An animated image list: the frame shown and the ticks spent on it.
    struct Animation
    {
        int frame = 0;
        int count = 0;
        int tick = 0;
        int ticksPerFrame = 0;
    };
    // No link under the mouse.
    static constexpr int NoHover = -2;
    // Icons loaded by id or file are this size at 100 percent.
    static constexpr int IconSize = 32;
    // Bounds of the work one text may cause: its length (UTF-16 units; the rest is left out),
    // the tables laid out inside each other, and the styles open at once.
    static constexpr qsizetype MaxTextLength = 16 * 1024;
    static constexpr int MaxTableDepth = 16;
    static constexpr int MaxStyleDepth = 256;

    // Without a measurer the renderer measures with Qt's fonts.
    explicit CMarkupRenderer(ITextMeasurer *measurer = nullptr);
    ~CMarkupRenderer();
    CMarkupRenderer(const CMarkupRenderer &) = delete;
    CMarkupRenderer &operator=(const CMarkupRenderer &) = delete;

    // Parses and measures; the size of the block plus one pixel each way, 0 x 0 for nothing.
    QSize PrepareOutput(const QString &text);
    void DrawPreparedOutput(QPainter &painter, const QRect &rect);

    void SetLineBreakTags(bool on) { m_lineBreaks = on; }
    // 0: no limit. With a limit, runs wrap at spaces.
    void SetMaxWidth(int width) { m_maxWidth = std::max(0, width); }
    void SetTabWidth(int width) { m_tabWidth = std::max(1, width); }
    void SetEnabled(bool enabled) { m_styles.SetEnabled(enabled); }
    void SetDisabledColor(COLORREF colour) { m_styles.SetDisabledColor(colour); }
    void SetStyleSheet(const QString &text) { m_styles.SetStyleSheet(text); }
    // Image shadow: offset, darkness (percent, at most 100), gradient flag and blur.
    void SetShadow(int offsetX, int offsetY, int darkness, bool gradient, int blurX, int blurY);

    // Pictures and texts named by id; without one, the program's own (res/ and string table).
    void SetResources(IMarkupResources *resources);
    // Without one, the desktop's handler opens address links.
    void SetUrlOpener(IUrlOpener *opener);
    // Where a change of the link under the mouse is reported: message with wParam = the new
    // link id (NoHover for none) and lParam = param. A window of 0 reports nothing.
    void SetRedrawTarget(HWND window, UINT message, LPARAM param);
    // Where a message link sends: message with wParam pointing to the link text (a QString,
    // valid for the length of the send) and lParam = param.
    void SetMessageLinkTarget(HWND window, UINT message, LPARAM param);
    // Without a hand cursor, SetCursor never asks for one.
    void SetHandCursor(bool available) { m_handCursor = available; }

    // Index of the first link area that holds the point (edges included); -1 for none.
    int HitTest(const QPoint &point) const;
    // Follows the mouse: reports a change of the link under it; true when the hand cursor is
    // to be shown.
    bool SetCursor(const QPoint &point);
    // Activates the link under the point; true when one was activated.
    bool Click(const QPoint &point);
    // Opens the address with the desktop's handler, else with the fallback.
    bool GotoUrl(const QString &url);
    // One tick of the animation timer; true when an animated image moved to another frame.
    bool StepAnimation();
    // Line n (from 0, lines separated by "\n") of the program's text id; empty if none.
    QString GetStringResourceLine(int id, int n);

    int HoverId() const { return m_hoverId; }
    const std::vector<LinkArea> &LinkAreas() const { return m_links; }
    const std::vector<Animation> &Animations() const { return m_animations; }

    CMarkupStyles &Styles() { return m_styles; }
    const QString &PreparedText() const { return m_text; }
    const std::vector<LineRecord> &Lines() const { return m_lines; }
    const std::vector<CTableLayout> &Tables() const { return m_tables; }

private:
    struct TagInfo
    {
        int id = 0;
        QString cls; // empty: acts at once, not pushed
    };
    struct Line;

    QSize LayoutBlock(qsizetype begin, qsizetype end, const QRect &area);
    QSize LayoutInline(qsizetype begin, qsizetype end, const QRect &area);
    QSize LayoutTable(qsizetype begin, qsizetype end, const QRect &area);
    void StartLine(Line &line, const QRect &area, int y);
    void EndLine(Line &line, int count, int &y, int &widest);
    void PlaceText(Line &line, const QRect &area, const QString &text);
    void ApplyTag(const TagInfo &tag, const QString &attributes);
    struct SpanAttributes
    {
        int rowSpan = 1;
        int colSpan = 1;
        bool widthGiven = false;
        bool heightGiven = false;
    };
    SpanAttributes ApplyTableAttributes(const QString &attributes,
                                        StyleRecord &style,
                                        int available);
    StyleRecord CellBase(const StyleRecord &table) const;
    struct InlineImage;
    InlineImage TakeImage(int tag, const QString &attributes);
    void PlaceImage(Line &line, const QRect &area, const InlineImage &image);
    QString StringTag(const QString &attributes);
    void AddLinkArea(const QRect &rect);
    IMarkupResources &Resources();
    void FillBackground(const StyleRecord &style, const QRect &rect);
    QString Transform(const QString &text) const;

    ITextMeasurer *m_measurer = nullptr;
    std::unique_ptr<ITextMeasurer> m_ownMeasurer;
    CMarkupStyles m_styles;
    CDrawEffects m_effects;
    QHash<QString, TagInfo> m_tags;

    QString m_text;
    bool m_drawing = false;
    int m_tableDepth = 0;
    QPainter *m_painter = nullptr;
    StyleRecord m_style;
    std::vector<StyleRecord> m_stack;
    std::vector<LineRecord> m_lines;
    size_t m_lineIndex = 0;
    std::vector<CTableLayout> m_tables;
    size_t m_tableIndex = 0;
    std::vector<LinkArea> m_links;
    std::vector<Animation> m_animations;
    size_t m_animationIndex = 0;
    int m_linkCount = 0;
    int m_hoverId = NoHover;

    IMarkupResources *m_resources = nullptr;
    std::unique_ptr<IMarkupResources> m_ownResources;
    IUrlOpener *m_opener = nullptr;
    std::unique_ptr<IUrlOpener> m_ownOpener;
    HWND m_redrawWindow = 0;
    UINT m_redrawMessage = 0;
    LPARAM m_redrawParam = 0;
    HWND m_linkWindow = 0;
    UINT m_linkMessage = 0;
    LPARAM m_linkParam = 0;
    bool m_handCursor = true;

    bool m_lineBreaks = true;
    int m_tabWidth = 32;
    int m_maxWidth = 0;
    int m_shadowX = 4, m_shadowY = 4, m_shadowDarkness = 50;
    bool m_shadowGradient = true;
    int m_shadowBlurX = 7, m_shadowBlurY = 7;
};
