#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// Drawing rules of a pane's caption strip.

// Step i (0..63) of the 64-step caption gradient: per channel
// (first × (64 − i) + second × i) / 64, truncated.
QColor GradientStepColor(const QColor &first, const QColor &second, int step);

// The caption's font family: "Tahoma" when the system has it, otherwise "Arial".
QString CaptionFontFace(const QStringList &families);
