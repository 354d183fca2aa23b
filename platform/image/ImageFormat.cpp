/*
 * Maps file extensions to the stored format numbers and builds the filter text for the open-file
 * dialog. The two functions use separate lists, so an extension added to one does not appear in
 * the other.
 */
#include "ImageFormat.h"

#include <QStringList>

DWORD ImageFormatFromExtension(const QString &extension)
{
    // Several extensions may share a number: "emf" gives the WMF number, and "j2k" gives JP2 while
    // "j2c" gives JPC. The loop below takes its bounds from the array, so a new row needs no other
    // change.
    static const struct
    {
        const char *extension;
        DWORD format;
    } table[] = {
        {"bmp", CXIMAGE_FORMAT_BMP},  {"gif", CXIMAGE_FORMAT_GIF},  {"jpg", CXIMAGE_FORMAT_JPG},
        {"jpeg", CXIMAGE_FORMAT_JPG}, {"png", CXIMAGE_FORMAT_PNG},  {"ico", CXIMAGE_FORMAT_ICO},
        {"tif", CXIMAGE_FORMAT_TIF},  {"tiff", CXIMAGE_FORMAT_TIF}, {"fax", CXIMAGE_FORMAT_TIF},
        {"tga", CXIMAGE_FORMAT_TGA},  {"pcx", CXIMAGE_FORMAT_PCX},  {"wbmp", CXIMAGE_FORMAT_WBMP},
        {"wmf", CXIMAGE_FORMAT_WMF},  {"emf", CXIMAGE_FORMAT_WMF},  {"jp2", CXIMAGE_FORMAT_JP2},
        {"j2k", CXIMAGE_FORMAT_JP2},  {"jpc", CXIMAGE_FORMAT_JPC},  {"j2c", CXIMAGE_FORMAT_JPC},
        {"pgx", CXIMAGE_FORMAT_PGX},  {"pnm", CXIMAGE_FORMAT_PNM},  {"pgm", CXIMAGE_FORMAT_PNM},
        {"ppm", CXIMAGE_FORMAT_PNM},  {"ras", CXIMAGE_FORMAT_RAS},
    };
    const QString lower = extension.toLower();
    // The whole text has to match, so ".tif" with its dot is unknown.
    for (const auto &entry : table)
        if (lower == QLatin1String(entry.extension))
            return entry.format;
    return CXIMAGE_FORMAT_UNKNOWN;
}

QString PictureOpenFilter()
{
    static const char *const patterns[] = {"*.jpg",
                                           "*.tif",
                                           "*.png",
                                           "*.gif",
                                           "*.bmp",
                                           "*.pcx",
                                           "*.tga",
                                           "*.wbmp",
                                           "*.wmf",
                                           "*.jp2",
                                           "*.j2k",
                                           "*.jpc",
                                           "*.j2c",
                                           "*.pgx",
                                           "*.ras"};
    QStringList all;
    for (const char *pattern : patterns)
        all.append(QLatin1String(pattern));
    const QString every = all.join(QLatin1Char(';'));
    // Each entry is a label and a pattern, both closed by a bar, and here the pattern serves as
    // its own label. With just *.jpg and *.tif the result would be
    // "*.jpg;*.tif|*.jpg;*.tif|*.jpg|*.jpg|*.tif|*.tif||", the extra bar at the end closing the
    // list.
    QString filter = every + QLatin1Char('|') + every + QLatin1Char('|');
    for (const QString &pattern : all)
        filter += pattern + QLatin1Char('|') + pattern + QLatin1Char('|');
    return filter + QLatin1Char('|');
}
