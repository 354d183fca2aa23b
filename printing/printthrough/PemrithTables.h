#pragma once

#include <QString>

#include <functional>

// The fixed tables of the print-through program.

// Document types, from the last four characters of a path, lower-cased: 1 to 7 pictures (the
// viewer), 1000 to 1004 office documents, 2001 PDF, -1 anything else.
namespace DocType {
constexpr int Bmp = 1, Jpeg = 2, Gif = 3, Png = 4, Tiff = 5, Tga = 6, Pcx = 7;
constexpr int WordDoc = 1000, Text = 1001, Rtf = 1002, Sheet = 1003, Slides = 1004;
constexpr int Pdf = 2001;
constexpr int Unsupported = -1;
} // namespace DocType

int DocumentType(const QString &path);
inline bool IsImageType(int type)
{
    return type >= DocType::Bmp && type <= DocType::Pcx;
}
inline bool IsOfficeType(int type)
{
    return type >= DocType::WordDoc && type <= DocType::Slides;
}

// The installed office versions as flag bits: for "11.0", "10.0", "9.0", "12.0" and "14.0" in
// that order, three bits each (word processor, spreadsheet, presentation program), set when
// the version's InstallRoot key of that application has a non-empty "Path". keyPath receives
// "SOFTWARE\Microsoft\Office\<version>\<Word|Excel|PowerPoint>\InstallRoot".
using InstallRootReader = std::function<QString(const QString &keyPath)>;
unsigned OfficeFlags(const InstallRootReader &readPath);
// The text of the office check: "Find :\r\n" and a line per found application and version.
QString CheckOfficeText(unsigned flags);
