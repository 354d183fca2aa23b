#pragma once

#include <QImage>

// Straightens a page that lies askew (a sheet fed crooked into a fax machine or a scanner)
// before it is read, with Leptonica's skew search: the text lines are found and the page is
// turned by their angle, what comes in at the edges white. A page whose skew is too small to
// matter or cannot be found is returned as it is. The result is 8-bit grey (a bilevel page
// turned by a few degrees reads better with the grey levels of its edges) with the page's
// resolution. Without the OCR library the page is returned as it is.
QImage StraightenPage(const QImage &page);
