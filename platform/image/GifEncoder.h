#pragma once

#include <QByteArray>
#include <QImage>

// GIF writing, which Qt's GIF plugin does not offer. Signature files store their pictures as
// GIF (format number 2), so this encoder is what makes them. One frame, GIF89a, LZW.
// A picture of more than 256 colours is reduced to 256 by Qt's palette conversion; an alpha
// channel is flattened onto white. transparentIndex (-1 for none) marks one palette entry of an
// indexed or bilevel picture as transparent.
bool EncodeGif(const QImage &image, int transparentIndex, QByteArray &out);
