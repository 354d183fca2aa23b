#include "viewer/core/ViewerCommandLine.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    QString line;
    bool opens;
    QString path;
    int mode;
    bool print;
};

TEST(ViewerCommandLine, ModesPathsAndGarbage)
{
    const Case cases[] = {
        {u""_qs, false, u""_qs, 0, false},
        {u"/scan"_qs, false, u""_qs, 6, false},
        {u"/SCAN"_qs, false, u""_qs, 6, false},
        {u"/home/u/x.tif"_qs, true, u"/home/u/x.tif"_qs, 1, false},
        // Only the mode word is compared without regard to case: the path is opened as given.
        {u"/home/U/Fax/A.TIF /Reply"_qs, true, u"/home/U/Fax/A.TIF"_qs, 3, false},
        {u"a.tif /"_qs, true, u"a.tif"_qs, 1, false},
        {u"a.tif /view"_qs, true, u"a.tif"_qs, 1, false},
        {u"a.tif /fwd"_qs, true, u"a.tif"_qs, 2, false},
        {u"a.tif /reply"_qs, true, u"a.tif"_qs, 3, false},
        {u"a.tif /edit"_qs, true, u"a.tif"_qs, 4, false},
        {u"a.tif /SEND"_qs, true, u"a.tif"_qs, 5, false},
        {u"a.tif /transreport"_qs, true, u"a.tif"_qs, 8, false},
        {u"a.tif /print"_qs, true, u"a.tif"_qs, 0, true},
        {u"a.tif /bogus"_qs, true, u"a.tif"_qs, 0, false},
        // Cut at the first " /": the word is then "x /reply", which is no mode.
        {u"a b /x /reply"_qs, true, u"a b"_qs, 0, false},
        // Blanks and other scripts inside the path stay.
        {u"/home/u/My Faxes/Факс 1.tif /edit"_qs, true, u"/home/u/My Faxes/Факс 1.tif"_qs, 4, false},
        {u"/home/u/My Faxes/传真.tif"_qs, true, u"/home/u/My Faxes/传真.tif"_qs, 1, false},
        // " /" at the very start is no separator: the whole line is the path.
        {u" /reply"_qs, true, u" /reply"_qs, 1, false},
        {u"/scan /send"_qs, true, u"/scan"_qs, 5, false},
        {u"setbw"_qs, true, u"setbw"_qs, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const CViewerCommandLine line(c.line);
        EXPECT_EQ(line.OpensFile(), c.opens);
        EXPECT_EQ(line.FileName(), c.path);
        EXPECT_EQ(line.Mode(), c.mode);
        EXPECT_EQ(line.IsPrint(), c.print);
    }
}

TEST(ViewerCommandLine, OptionDialogWordsAreExact)
{
    EXPECT_EQ(CViewerCommandLine::OptionDialogOf(u"setbw"_qs),
              CViewerCommandLine::FormatConversionOptions);
    EXPECT_EQ(CViewerCommandLine::OptionDialogOf(u"setscan"_qs), CViewerCommandLine::ScanOptions);
    EXPECT_EQ(CViewerCommandLine::OptionDialogOf(u"setcvrtrotate"_qs),
              CViewerCommandLine::RotationOptions);
    for (const QString &other :
         {u"SETBW"_qs, u"setbw "_qs, u" setscan"_qs, u"setbw /view"_qs, u""_qs})
        EXPECT_EQ(CViewerCommandLine::OptionDialogOf(other), CViewerCommandLine::NoOptionDialog);
}

} // namespace
