/*
 * Sorts documents by the end of their path, and turns the installed Office programs into bits and
 * those bits into text. OfficeFlags and CheckOfficeText share one layout, version index * 3 +
 * application index, so the flags from the first can be passed straight to the second.
 */
#include "PemrithTables.h"

#include <array>

int DocumentType(const QString &path)
{
    struct Suffix
    {
        const char16_t *text;
        int type;
    };
    // Entries are four characters long to match the cut below, so a four-letter extension stands
    // without its dot: "Report.DOCX" gives "docx" and 1000, "a.htm" gives ".htm" and also 1000.
    static constexpr std::array<Suffix, 21> table{{
        {u".bmp", DocType::Bmp},     {u".jpg", DocType::Jpeg},    {u"jpeg", DocType::Jpeg},
        {u".gif", DocType::Gif},     {u".png", DocType::Png},     {u".tif", DocType::Tiff},
        {u"tiff", DocType::Tiff},    {u".tga", DocType::Tga},     {u".pcx", DocType::Pcx},
        {u".doc", DocType::WordDoc}, {u"docx", DocType::WordDoc}, {u".htm", DocType::WordDoc},
        {u"html", DocType::WordDoc}, {u".txt", DocType::Text},    {u".rtf", DocType::Rtf},
        {u".xls", DocType::Sheet},   {u"xlsx", DocType::Sheet},   {u".csv", DocType::Sheet},
        {u".ppt", DocType::Slides},  {u".pps", DocType::Slides},  {u"pptx", DocType::Slides},
    }};
    if (path.size() < 4)
        return DocType::Unsupported;
    // Lower-cased for the comparison only; the path itself is opened as it stands.
    const QString suffix = path.right(4).toLower();
    for (const Suffix &s : table) {
        if (suffix == QStringView(s.text))
            return s.type;
    }
    return suffix == u".pdf" ? DocType::Pdf : DocType::Unsupported;
}

namespace {

// The positions here fix the bits: Excel (1) of "12.0" (3) is bit 3 * 3 + 1 = 10. Reordering
// either array changes the flags and breaks the firstBit values in CheckOfficeText.
constexpr std::array<const char *, 5> kVersions{"11.0", "10.0", "9.0", "12.0", "14.0"};
constexpr std::array<const char *, 3> kApps{"Word", "Excel", "PowerPoint"};

} // namespace

unsigned OfficeFlags(const InstallRootReader &readPath)
{
    unsigned flags = 0;
    for (size_t v = 0; v < kVersions.size(); ++v) {
        for (size_t a = 0; a < kApps.size(); ++a) {
            const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Office\\%1\\%2\\InstallRoot")
                                    .arg(QLatin1String(kVersions[v]), QLatin1String(kApps[a]));
            if (!readPath(key).isEmpty())
                flags |= 1u << (v * 3 + a);
        }
    }
    return flags;
}

QString CheckOfficeText(unsigned flags)
{
    // Newest first: 2007 (bits 9-11), 2003 (0-2), XP (3-5), 2000 (6-8).
    struct Line
    {
        int firstBit;
        const char *name;
    };
    static constexpr std::array<Line, 4> versions{{
        {9, "2007"},
        {0, "2003"},
        {3, "XP (2002)"},
        {6, "2000"},
    }};
    // The heading is returned even when no bit is set; flags 0x401 (bits 10 and 0) add "Excel
    // 2007" and then "Word 2003".
    QString text = QStringLiteral("Find :\r\n");
    for (const Line &version : versions) {
        for (size_t a = 0; a < kApps.size(); ++a) {
            if (flags & (1u << (version.firstBit + int(a))))
                text += QStringLiteral("%1 %2\r\n")
                            .arg(QLatin1String(kApps[a]), QLatin1String(version.name));
        }
    }
    return text;
}
