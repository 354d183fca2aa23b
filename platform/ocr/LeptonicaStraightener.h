#pragma once

#include <QImage>

// StraightenPage (PageStraightener.h) in libOrvaneOcr, with Leptonica.
QImage LeptonicaStraighten(const QImage &page);
