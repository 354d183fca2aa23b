#pragma once

#include <QFont>
#include <QString>

struct StyleRecord;

// Text measurement in the font of a style. The renderer measures only through this, so that
// layouts can be checked without the fonts a machine happens to have.
class ITextMeasurer
{
public:
    virtual ~ITextMeasurer() = default;
    virtual int TextWidth(const QString &text, const StyleRecord &style) = 0;
    // The character height of the font (ascent + descent).
    virtual int Height(const StyleRecord &style) = 0;
    virtual int Descent(const StyleRecord &style) = 0;
    // The height of the letter "x".
    virtual int XHeight(const StyleRecord &style) = 0;
    // The font that draws the text.
    virtual QFont Font(const StyleRecord &style) = 0;
};
