// The pseudo language and the reader of windows themselves: what they keep, mark and find.
#include "LayoutAudit.h"
#include "PseudoStrings.h"

#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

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

TEST(LayoutAudit, FindsPlainTextsCutControlsAndOverlaps)
{
    TestApplication();
    QDialog dialog;
    dialog.setWindowTitle(PseudoStrings::Translate(u"Settings"_qs));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(PseudoStrings::Translate(u"Server address:"_qs)));
    layout->addWidget(new QLabel(u"Plain label"_qs));
    layout->addWidget(new QLabel(u"192.168.1.20"_qs)); // no letters but in data: not a text
    auto *narrow = new QPushButton(PseudoStrings::Translate(u"Synchronize now"_qs));
    narrow->setObjectName(u"narrow"_qs);
    narrow->setFixedWidth(60);
    layout->addWidget(narrow);
    auto *group = new QGroupBox(PseudoStrings::Translate(u"Options"_qs));
    auto *inner = new QVBoxLayout(group);
    inner->addWidget(new QCheckBox(PseudoStrings::Translate(u"Remember"_qs)));
    layout->addWidget(group);
    auto *data = new QLabel(u"alice"_qs);
    data->setObjectName(u"user"_qs);
    layout->addWidget(data);
    dialog.show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return dialog.isVisible(); }));

    LayoutAudit audit(&dialog);
    audit.Data(u"user"_qs);
    EXPECT_EQ(audit.Unmarked(), QStringList{u"QLabel '' \"Plain label\""_qs});
    const QStringList cut = audit.Cut();
    ASSERT_EQ(cut.size(), 1) << cut.join(u'\n').toStdString();
    EXPECT_TRUE(cut[0].startsWith(u"QPushButton 'narrow'"_qs)) << cut[0].toStdString();

    // A control placed by hand over another, and one standing out of the window.
    auto *over = new QLabel(PseudoStrings::Translate(u"Over"_qs), &dialog);
    over->setObjectName(u"over"_qs);
    over->setGeometry(narrow->geometry().translated(5, 0));
    over->show();
    auto *outside = new QLabel(PseudoStrings::Translate(u"Out"_qs), &dialog);
    outside->setObjectName(u"outside"_qs);
    outside->setGeometry(dialog.width() - 10, 0, 200, 20);
    outside->show();
    const QStringList placed = LayoutAudit(&dialog).Cut();
    EXPECT_TRUE(placed.filter(u"lies over QLabel 'over'"_qs).size() == 1
                || placed.filter(u"QLabel 'over' lies over"_qs).size() == 1)
        << placed.join(u'\n').toStdString();
    EXPECT_EQ(placed.filter(u"QLabel 'outside' stands out of"_qs).size(), 1)
        << placed.join(u'\n').toStdString();
}

} // namespace
