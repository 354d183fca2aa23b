#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

// Image format numbers. They are stored: the signature file keeps the number it encoded each
// picture with (GIF, 2), so these values never change. The numbering is the one the callers'
// extension tables use.
constexpr DWORD CXIMAGE_FORMAT_UNKNOWN = 0; // "recognise from the content" when loading
constexpr DWORD CXIMAGE_FORMAT_BMP = 1;
constexpr DWORD CXIMAGE_FORMAT_GIF = 2;
constexpr DWORD CXIMAGE_FORMAT_JPG = 3;
constexpr DWORD CXIMAGE_FORMAT_PNG = 4;
constexpr DWORD CXIMAGE_FORMAT_ICO = 5;
constexpr DWORD CXIMAGE_FORMAT_TIF = 6;
constexpr DWORD CXIMAGE_FORMAT_TGA = 7;
constexpr DWORD CXIMAGE_FORMAT_PCX = 8;
constexpr DWORD CXIMAGE_FORMAT_WBMP = 9;
constexpr DWORD CXIMAGE_FORMAT_WMF = 10;
constexpr DWORD CXIMAGE_FORMAT_JP2 = 11;
constexpr DWORD CXIMAGE_FORMAT_JPC = 12;
constexpr DWORD CXIMAGE_FORMAT_PGX = 13;
constexpr DWORD CXIMAGE_FORMAT_PNM = 14;
constexpr DWORD CXIMAGE_FORMAT_RAS = 15;

// TIFF codec options (SetCodecOption with CXIMAGE_FORMAT_TIF): the TIFF compression code.
// 0 chooses: CCITT Group 4 for bilevel pictures, LZW for the others.
constexpr DWORD TIFF_COMPRESSION_DEFAULT = 0;
constexpr DWORD TIFF_COMPRESSION_NONE = 1;
constexpr DWORD TIFF_COMPRESSION_CCITTFAX3 = 3;
constexpr DWORD TIFF_COMPRESSION_CCITTFAX4 = 4;
constexpr DWORD TIFF_COMPRESSION_LZW = 5;
constexpr DWORD TIFF_COMPRESSION_DEFLATE = 8;
constexpr DWORD TIFF_COMPRESSION_PACKBITS = 32773;

// The format number of a file extension (without the dot, any case): "tif", "tiff" and "fax"
// are TIFF, "jpg" and "jpeg" JPEG, and so on; CXIMAGE_FORMAT_UNKNOWN for anything else.
DWORD ImageFormatFromExtension(const QString &extension);

// The open-file filter of the pictures the image layer reads, in the class library's form (see
// FileDialogRequest::filter): every kind at once first, then each kind alone.
QString PictureOpenFilter();
