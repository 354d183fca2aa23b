#pragma once

#include "MagickLibrary.h"

#include <QByteArray>

#include <cstddef>

// The picture formats that neither libtiff nor Qt's plugins read (PCX, Windows metafiles,
// JPEG 2000 files and code streams, PGX, Sun raster) go through ImageMagick's decoders.
// So do TGA files: Qt's plugin reads only uncompressed true-colour TGA 2.0 files, and says so
// on the standard error for every other kind. Only those decoders are ever used: the kind is
// recognised here from the first bytes, and ImageMagick is told which decoder to run, so no other of its
// coders (scripts, vector formats, delegates to outside programs) sees untrusted bytes.
// The decoders live in libOrvaneMagick, loaded at the first picture that needs them.

// ImageMagick's decoder for the bytes ("PCX", "WMF", "JP2", "J2K", "PGX", "SUN"), or an empty
// name when the bytes start like none of them.
QByteArray MagickCoderOf(const unsigned char *data, size_t size);

// True when the bytes start with a well-formed Truevision TGA header (colour-mapped, true-colour
// or grey, plain or run-length encoded). TGA has no signature, so this is a plausibility check.
bool IsTarga(const unsigned char *data, size_t size);

// True when the bytes start like an enhanced metafile (EMF), which ImageMagick reads only on
// Windows.
bool IsEnhancedMetafile(const unsigned char *data, size_t size);

// Decodes frame `frame` (from 0) with the named decoder into `picture`. A damaged file, a
// picture beyond the image limits or a missing libOrvaneMagick gives false with a reason in
// picture.error.
bool MagickDecode(const QByteArray &coder,
                  const unsigned char *data,
                  size_t size,
                  int frame,
                  MagickPicture &picture);
