#pragma once

#include "viewer/controls/DrawEffects.h"
#include "viewer/controls/MarkupParser.h"
#include "viewer/controls/MarkupStyles.h"
#include "viewer/controls/StyleRecord.h"
#include "viewer/controls/TableLayout.h"

#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class ITextMeasurer;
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
    void FillBackground(const StyleRecord &style, const QRect &rect);
    QString Transform(const QString &text) const;

    ITextMeasurer *m_measurer = nullptr;
    std::unique_ptr<ITextMeasurer> m_ownMeasurer;
    CMarkupStyles m_styles;
    CDrawEffects m_effects;
    QHash<QString, TagInfo> m_tags;

    QString m_text;
    bool m_drawing = false;
    QPainter *m_painter = nullptr;
    StyleRecord m_style;
    std::vector<StyleRecord> m_stack;
    std::vector<LineRecord> m_lines;
    size_t m_lineIndex = 0;
    std::vector<CTableLayout> m_tables;
    size_t m_tableIndex = 0;

    bool m_lineBreaks = true;
    int m_tabWidth = 32;
    int m_maxWidth = 0;
    int m_shadowX = 4, m_shadowY = 4, m_shadowDarkness = 50;
    bool m_shadowGradient = true;
    int m_shadowBlurX = 7, m_shadowBlurY = 7;
};
