/*
 * Computes the colours of a caption gradient and picks its font face from a list of families.
 */
#include "common/CaptionStyle.h"

QColor GradientStepColor(const QColor &first, const QColor &second, int step)
{
    // Step 63 still mixes in 1/64 of `a`: from 0 to 255 it gives 251.
    auto mix = [step](int a, int b) { return (a * (64 - step) + b * step) / 64; };
    return QColor(mix(first.red(), second.red()),
                  mix(first.green(), second.green()),
                  mix(first.blue(), second.blue()));
}

QString CaptionFontFace(const QStringList &families)
{
    return families.contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive)
               ? QStringLiteral("Tahoma")
               : QStringLiteral("Arial");
}
