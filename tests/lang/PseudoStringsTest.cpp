// The pseudo language itself: what it keeps and marks.
#include "PseudoStrings.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QRegularExpression>

namespace {

// The pseudo text without its marker and accents is the English one, with what the code or the
// reader relies on unchanged.
TEST(PseudoStrings, KeepsWhatTheCodeReliesOn)
{
    const struct
    {
        const char *english;
        const char *kept; // each must stand in the pseudo text as it is
    } cases[] = {
        {"Uploading %s (%d of %d)...", "%s|%d|%d"},
        {"%1 of %2 pages", "%1|%2"},
        {"New Fax(es) \n%d unread fax(es) in your inbox.", "\n|%d"},
        {"&Options", "&"},
        {"Fish && Chips", "&&"},
        {"Width: %-8.2f%%", "%-8.2f|%%"},
        {"Orvane Server Information", "Orvane"},
        {"<b>Kelmark</b> is ready", "<b>|</b>|Kelmark"},
    };
    for (const auto &c : cases) {
        const QString pseudo = PseudoStrings::Translate(QLatin1String(c.english));
        EXPECT_TRUE(PseudoStrings::IsMarked(pseudo)) << c.english;
        EXPECT_GE(pseudo.size(), int(std::strlen(c.english) * 1.3)) << c.english;
        for (const QString &kept : QString::fromLatin1(c.kept).split(u'|'))
            EXPECT_TRUE(pseudo.contains(kept)) << c.english << " lost " << kept.toStdString();
        EXPECT_FALSE(pseudo.contains(QLatin1String("Server"))) << "letters accented";
    }
    // A list's column description: each title marked, the widths kept for the list.
    EXPECT_TRUE(
        PseudoStrings::Translate(u"Status,80;From,120"_qs)
            .contains(QRegularExpression(u"^\\[[^;,]+\u00B7\\],80;\\[[^;,]+\u00B7\\],120$"_qs)));
    EXPECT_EQ(PseudoStrings::Translate(u"  "_qs), u"  "_qs);
    EXPECT_FALSE(PseudoStrings::IsMarked(u"Status"_qs));
}

} // namespace
