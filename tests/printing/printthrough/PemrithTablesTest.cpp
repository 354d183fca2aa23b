/*
 * Checks two lookups: the type number taken from the end of a path, and the bit mask of found
 * Office programs with the text made from it. The key lookup is passed in as a function, so a
 * fixed list can stand for the registry.
 */
#include "printing/printthrough/PemrithTables.h"

#include <gtest/gtest.h>

#include <QStringList>

TEST(PemrithTables, DocumentTypeFromTheLastFourCharacters)
{
    // Case does not matter and only four characters are compared: x.jpeg matches on "jpeg", x.bmp
    // on ".bmp". So x.wbmp, which ends in "wbmp", gives -1, as does "pdf", one character too
    // short.
    const struct
    {
        const char *path;
        int type;
    } cases[] = {
        {"/a/x.bmp", 1},     {"/a/x.jpg", 2},     {"/a/x.JPEG", 2},
        {"/a/x.gif", 3},     {"/a/x.png", 4},     {"/a/x.tif", 5},
        {"/a/x.tiff", 5},    {"/a/x.tga", 6},     {"/a/x.pcx", 7},
        {"/a/x.doc", 1000},  {"/a/x.docx", 1000}, {"/a/A.HTM", 1000},
        {"/a/x.html", 1000}, {"/a/x.txt", 1001},  {"/a/x.rtf", 1002},
        {"/a/x.xls", 1003},  {"/a/x.xlsx", 1003}, {"/a/x.csv", 1003},
        {"/a/x.ppt", 1004},  {"/a/x.pps", 1004},  {"/a/x.pptx", 1004},
        {"/a/x.pdf", 2001},  {"/a/x.Pdf", 2001},  {"/a/x.jpe", -1},
        {"/a/x.odt", -1},    {"pdf", -1},         {"", -1},
        {"/a/x.wbmp", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DocumentType(QString::fromLatin1(c.path)), c.type);
    }
}

TEST(PemrithTables, OfficeFlagsAndTheirCheckText)
{
    const QStringList installed{
        QStringLiteral("SOFTWARE\\Microsoft\\Office\\11.0\\Word\\InstallRoot"),
        QStringLiteral("SOFTWARE\\Microsoft\\Office\\10.0\\Excel\\InstallRoot"),
        QStringLiteral("SOFTWARE\\Microsoft\\Office\\9.0\\PowerPoint\\InstallRoot"),
        QStringLiteral("SOFTWARE\\Microsoft\\Office\\12.0\\Word\\InstallRoot"),
        QStringLiteral("SOFTWARE\\Microsoft\\Office\\14.0\\PowerPoint\\InstallRoot"),
    };
    const unsigned flags = OfficeFlags([&](const QString &key) {
        return installed.contains(key) ? QStringLiteral("C:\\Office\\") : QString();
    });
    // The bits fit groups of three (Word, Excel, PowerPoint) in the order 11.0, 10.0, 9.0, 12.0,
    // 14.0: Excel 10.0 is 3 + 1 = 4, PowerPoint 14.0 is 12 + 2 = 14.
    EXPECT_EQ(flags, (1u << 0) | (1u << 4) | (1u << 8) | (1u << 9) | (1u << 14));
    // 2010 has no line of its own; newest first, then 2003, XP, 2000.
    EXPECT_EQ(CheckOfficeText(flags),
              u"Find :\r\nWord 2007\r\nWord 2003\r\nExcel XP (2002)\r\nPowerPoint 2000\r\n");
    // All 15 bits give the "Find :" line plus three programs for four versions, 1 + 12 = 13.
    EXPECT_EQ(CheckOfficeText(0x7FFF).count(u"\r\n"), 13);
    EXPECT_EQ(OfficeFlags([](const QString &) { return QString(); }), 0u);
}
