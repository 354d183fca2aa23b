/*
 * Exercises the toolbar model without a real toolbar: the buttons on the bar, the records of all
 * known buttons, the two display options, and the picture the icons come from. Tests start from
 * Sample(), change the bar by position, and compare the command order that Commands() returns.
 * Saved state is a run of 32-bit little-endian numbers, icon option first, text option second,
 * then the commands in bar order; Blob() builds such runs by hand so that the stored format itself
 * is pinned.
 */
#include "common/ToolBarConfig.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

// Buttons 101, 102, a separator, 103 on the bar; 104 and 105 available in customisation.
CToolBarConfig Sample()
{
    CToolBarConfig config;
    // Records are numbered across both lists: 0 to 3 are the bar's own, separator included, then
    // 104 is record 4 and 105 is record 5. Tests below rely on these numbers.
    config.SnapshotButtons({{101, 0, "New"}, {102, 1, "Open"}, {0, -1, {}}, {103, 2, "Print"}},
                           {{104, 3, "Delete"}, {105, 4, "Reply"}});
    config.SetTextOption(1);
    config.SetIconOption(0);
    return config;
}

QVector<int> Commands(const CToolBarConfig &config)
{
    // A separator appears as 0, so its place is compared too.
    QVector<int> out;
    for (const auto &b : config.Buttons())
        out.append(b.command);
    return out;
}

QByteArray Blob(std::initializer_list<qint32> values)
{
    QByteArray out;
    for (qint32 v : values) {
        char le[4];
        // The byte order is fixed here, so the expected bytes are the same on any host.
        qToLittleEndian(v, le);
        out.append(le, 4);
    }
    return out;
}

TEST(ToolBarConfig, SaveAndRestoreRoundTrip)
{
    CToolBarConfig config = Sample();
    // The bar goes from 101 102 0 103 to 103 101 102 0, then 103 101 105 102 0, then 103 0 101 105
    // 102 0. A second separator is accepted, though a command may stand on the bar only once.
    config.MoveButton(3, 0);
    config.InsertButton(2, 105);
    config.InsertButton(1, 0);
    config.SetTextOption(2);
    config.SetIconOption(1);
    const QByteArray state = config.SaveState();
    EXPECT_EQ(state, Blob({1, 2, 103, 0, 101, 105, 102, 0}));

    // A fresh sample still has the default order and options, so a match can only come from the
    // restored bytes.
    CToolBarConfig restored = Sample();
    ASSERT_TRUE(restored.RestoreState(state));
    EXPECT_EQ(Commands(restored), Commands(config));
    EXPECT_EQ(restored.TextOption(), 2);
    EXPECT_EQ(restored.IconOption(), 1);
}

TEST(ToolBarConfig, DamagedStateIsIgnored)
{
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray(7, '\0'),
        Blob({0, 1}) + "x", // a ragged end
        Blob({2, 1, 101}),  // icon option out of range
        Blob({0, 3, 101}),  // text option out of range
        Blob({-1, 1, 101}),
        Blob({0, -1, 101}),
    };
    for (const QByteArray &state : cases) {
        CToolBarConfig config = Sample();
        EXPECT_FALSE(config.RestoreState(state)) << state.toHex().toStdString();
        // A refused state must change nothing: order and options are checked after each case,
        // since a half-applied state would be worse than none.
        EXPECT_EQ(Commands(config), QVector<int>({101, 102, 0, 103}));
        EXPECT_EQ(config.TextOption(), 1);
        EXPECT_EQ(config.IconOption(), 0);
    }
    // Commands the bar no longer knows, and repeats, are dropped; the rest stands.
    CToolBarConfig config = Sample();
    // Both options are 0 here. 999 has no record and the second 103 is a repeat, which leaves 103,
    // 0, 101.
    EXPECT_TRUE(config.RestoreState(Blob({0, 0, 999, 103, 0, 103, 101})));
    EXPECT_EQ(Commands(config), QVector<int>({103, 0, 101}));
    // The two options alone are a valid state: it means an empty bar, not damage.
    EXPECT_TRUE(config.RestoreState(Blob({1, 2})));
    EXPECT_TRUE(config.Buttons().isEmpty());
}

TEST(ToolBarConfig, ButtonStyles)
{
    // The second argument matters only for text option 1, where it decides between text beside the
    // icon and no text.
    EXPECT_EQ(CToolBarConfig::StyleFor(0, true), CToolBarConfig::TextUnderIcon);
    EXPECT_EQ(CToolBarConfig::StyleFor(0, false), CToolBarConfig::TextUnderIcon);
    EXPECT_EQ(CToolBarConfig::StyleFor(1, true), CToolBarConfig::TextBesideIcon);
    EXPECT_EQ(CToolBarConfig::StyleFor(1, false), CToolBarConfig::IconOnly);
    EXPECT_EQ(CToolBarConfig::StyleFor(2, true), CToolBarConfig::IconOnly);
    EXPECT_EQ(CToolBarConfig::IconSize(0), QSize(16, 15));
    EXPECT_EQ(CToolBarConfig::IconSize(1), QSize(24, 24));
}

TEST(ToolBarConfig, CustomisationRules)
{
    CToolBarConfig config = Sample();
    config.SetButtonHidden(103, true);
    EXPECT_TRUE(config.QueryDelete(2));  // separator
    EXPECT_FALSE(config.QueryDelete(3)); // hidden button
    EXPECT_TRUE(config.QueryDelete(0));  // visible button
    // Four buttons are on the bar, so position 4 is one past the end.
    EXPECT_FALSE(config.QueryDelete(4));
    EXPECT_FALSE(config.DeleteButton(3));
    EXPECT_TRUE(config.QueryInsert(0));
    EXPECT_FALSE(config.InsertButton(0, 101)); // already on the bar
    EXPECT_FALSE(config.InsertButton(0, 999)); // no record

    CToolBarButtonInfo info;
    // The index counts records, not bar positions: 4 is the first available button though the bar
    // ends at 3, and 6 is past the last record.
    ASSERT_TRUE(config.GetButtonInfo(4, &info));
    EXPECT_EQ(info.command, 104);
    EXPECT_EQ(info.text, QStringLiteral("Delete"));
    EXPECT_FALSE(config.GetButtonInfo(6, &info));

    // Reset brings back the records flagged shown, and options 1 and 0.
    config.DeleteButton(0);
    config.InsertButton(0, 104);
    config.SetTextOption(2);
    config.SetIconOption(1);
    // DeleteButton and InsertButton left the shown flags alone, so 101 returns and 104 goes.
    config.Reset();
    EXPECT_EQ(Commands(config), QVector<int>({101, 102, 0, 103}));
    EXPECT_EQ(config.TextOption(), 1);
    EXPECT_EQ(config.IconOption(), 0);

    // The flags follow the bar when brought up to date.
    config.InsertButton(0, 105);
    config.UpdateButtonIndexes();
    EXPECT_EQ(config.Records()[5].shown, 1);
    EXPECT_EQ(config.Records()[4].shown, 0);
    // The part after the line break is the tooltip; a text without one is used whole.
    EXPECT_EQ(CToolBarConfig::TooltipPart(QStringLiteral("Create a new fax\nNew")),
              QStringLiteral("New"));
    EXPECT_EQ(CToolBarConfig::TooltipPart(QStringLiteral("Plain")), QStringLiteral("Plain"));
}

TEST(ToolBarConfig, PictureIsStretchedAndRemapped)
{
    CToolBarConfig config = Sample();
    // Three own records have a command (the separator has none).
    EXPECT_EQ(config.PictureImageCount(), 3);
    // 48 is three icons of 16, one for each own command.
    QImage source(48, 15, QImage::Format_RGB32);
    source.fill(QColor(0xC0, 0xC0, 0xC0));
    source.setPixel(0, 0, qRgb(0, 0, 0));
    source.setPixel(1, 0, qRgb(0x80, 0x80, 0x80));
    source.setPixel(2, 0, qRgb(0xFF, 0xFF, 0xFF));
    source.setPixel(3, 0, qRgb(0x12, 0x34, 0x56));
    // The target has the source's size, so no stretching mixes colours and exact pixels can be
    // checked. Black, 0x80 grey, 0xC0 grey and white become the four colours in that order; any
    // other colour, such as 0x123456, stays.
    const QImage same = CToolBarConfig::RemapPicture(source, QSize(48, 15), 1, 2, 3, 4);
    // The mask drops the alpha byte, which is no part of the colour compared here.
    EXPECT_EQ(same.pixel(0, 0) & 0xFFFFFF, 1u);
    EXPECT_EQ(same.pixel(1, 0) & 0xFFFFFF, 2u);
    EXPECT_EQ(same.pixel(5, 5) & 0xFFFFFF, 3u);
    EXPECT_EQ(same.pixel(2, 0) & 0xFFFFFF, 4u);
    EXPECT_EQ(same.pixel(3, 0) & 0xFFFFFF, 0x123456u);
    const QImage large = CToolBarConfig::RemapPicture(source,
                                                      QSize(24 * config.PictureImageCount(), 24),
                                                      1,
                                                      2,
                                                      3,
                                                      4);
    // Three icons of 24 make 72.
    EXPECT_EQ(large.size(), QSize(72, 24));
    EXPECT_TRUE(CToolBarConfig::RemapPicture(QImage(), QSize(16, 15), 1, 2, 3, 4).isNull());

    // A picture with transparency keeps it; a remapped pixel keeps its own alpha.
    QImage clear(16, 15, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    clear.setPixel(1, 1, qRgba(0, 0, 0, 255));
    const QImage kept = CToolBarConfig::RemapPicture(clear, QSize(16, 15), 1, 2, 3, 4);
    EXPECT_EQ(qAlpha(kept.pixel(0, 0)), 0);
    // Colour 1 lands in the lowest byte, which is blue, and the alpha of 255 is untouched.
    EXPECT_EQ(kept.pixel(1, 1), qRgba(0, 0, 1, 255));
}

} // namespace
