#pragma once

#include "viewer/controls/TextMeasurer.h"

#include <QFontMetrics>
#include <QHash>

// Measures with Qt's fonts. A style's font size is the font's cell height (ascent + descent),
// not Qt's pixel size: the pixel size is lowered until QFontMetrics::height() fits it.
class CQtTextMeasurer : public ITextMeasurer
{
public:
    int TextWidth(const QString &text, const StyleRecord &style) override;
    int Height(const StyleRecord &style) override;
    int Descent(const StyleRecord &style) override;
    int XHeight(const StyleRecord &style) override;
    QFont Font(const StyleRecord &style) override;

private:
    QHash<QString, QFont> m_fonts;
};
