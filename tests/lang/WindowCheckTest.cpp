// The checks themselves, on small windows with the faults put in: each fault is found and named,
// a sound window gives none.

#include "WindowCheck.h"
#include "PseudoStrings.h"

#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each control sits in a layout, which gives it the room its text asks for, so a cut or overlap
// reported here would be a false alarm.
TEST(WindowCheckTest, SoundWindowInCyrillicHangulAndHanHasNoFault)
{
    // Comes before the first widget, since Qt allows no QWidget without an application object.
    TestApplication();
    QWidget window;
    window.setWindowTitle(u"Настройки"_qs);
    auto *layout = new QVBoxLayout(&window);
    auto *box = new QGroupBox(u"传真设置"_qs);
    auto *inner = new QVBoxLayout(box);
    inner->addWidget(new QCheckBox(u"Отправлять с заголовком страницы"_qs));
    inner->addWidget(new QLabel(u"受信トレイ"_qs));
    // Korean and traditional Chinese: the tables of 1042 and 1028 need the same fonts.
    inner->addWidget(new QLabel(u"받은 편지함"_qs));
    inner->addWidget(new QLabel(u"傳真設定"_qs));
    layout->addWidget(box);
    layout->addWidget(new QPushButton(u"Отмена"_qs));
    window.show();

    const WindowCheck check(&window);
    EXPECT_EQ(check.MissingGlyphs(), QStringList());
    EXPECT_EQ(check.CutTexts(), QStringList());
    EXPECT_EQ(check.Overlaps(), QStringList());
    // The seven texts are the window title, the group box title, the check box, three labels and
    // the button. None is in Latin script, so both counts are the same.
    EXPECT_EQ(check.LetterTexts(), 7);
    EXPECT_EQ(check.ForeignTexts(), 7);
}

// Without a layout the controls keep the geometry set here, however long their texts are. Overlaps
// and missing glyphs are counted exactly, so a sound control reported beside the faulty one fails
// the test too.
TEST(WindowCheckTest, FindsCutOverlappingUndrawableAndEnglishTexts)
{
    TestApplication();
    QWidget window;
    window.resize(400, 200);
    // Fixed places, as a dialog laid out for the English texts has them.
    auto *label = new QLabel(u"Номер факса получателя:"_qs, &window);
    label->setObjectName(u"narrow"_qs);
    label->setGeometry(10, 10, 60, 20);
    auto *button = new QPushButton(u"Удалить безвозвратно"_qs, &window);
    button->setGeometry(10, 40, 50, 30);
    auto *check = new QCheckBox(u"Receive"_qs, &window);
    // The button covers x 10 to 59 and y 40 to 69, this box x 40 to 139 and y 50 to 69, so they
    // share 20 by 20 pixels. No other pair touches.
    check->setGeometry(40, 50, 100, 20);
    auto *box = new QGroupBox(u"Параметры отправки факса"_qs, &window);
    box->setGeometry(10, 100, 60, 60);
    // Cuneiform: no installed font has it.
    auto *strange = new QLabel(QString::fromUcs4(U"\U00012000 OK"), &window);
    strange->setGeometry(200, 10, 150, 30);
    window.show();

    const WindowCheck result(&window);
    const QString cut = result.CutTexts().join(u'\n');
    // A fault names its control by class and object name. Only this label has an object name, so
    // the other controls are looked for by their text.
    EXPECT_TRUE(cut.contains(u"'narrow'"_qs)) << cut.toStdString();
    EXPECT_TRUE(cut.contains(u"Удалить безвозвратно"_qs)) << cut.toStdString();
    EXPECT_TRUE(cut.contains(u"Параметры отправки факса"_qs)) << cut.toStdString();
    EXPECT_FALSE(cut.contains(u"Receive"_qs)) << cut.toStdString();
    const QStringList overlaps = result.Overlaps();
    ASSERT_EQ(overlaps.size(), 1) << overlaps.join(u'\n').toStdString();
    EXPECT_TRUE(overlaps[0].contains(u"QPushButton '' lies over QCheckBox ''"_qs))
        << overlaps[0].toStdString();
    const QStringList missing = result.MissingGlyphs();
    ASSERT_EQ(missing.size(), 1) << missing.join(u'\n').toStdString();
    EXPECT_TRUE(missing[0].endsWith(u" OK"_qs));
    // "Receive" is English; the cuneiform sign, outside the basic plane, counts as no letter.
    EXPECT_EQ(result.LetterTexts(), 5);
    // The five are the label, the button, the check box, the group box and " OK"; the three
    // foreign ones are the Cyrillic texts. The window has no title to add to either count.
    EXPECT_EQ(result.ForeignTexts(), 3);
}

// Texts passed through PseudoStrings::Translate stand for those from the tables. The first half
// checks the dialog as its layout places it, the second adds two controls by hand.
TEST(WindowCheckTest, FindsPlainTextsCutControlsAndOverlapsInThePseudoLanguage)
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
    // Overrides the width the layout would give the button, making it the one control too small
    // for its text.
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

    WindowCheck check(&dialog);
    check.Data(u"user"_qs);
    // Three labels are set without Translate, but only one may be listed: the address has no
    // letters, and "alice" belongs to a control named as data.
    EXPECT_EQ(check.Unmarked(), QStringList{u"QLabel '' \"Plain label\""_qs});
    EXPECT_EQ(check.Overlaps(), QStringList());
    EXPECT_EQ(check.OutOfParent(), QStringList());
    const QStringList cut = check.CutTexts();
    ASSERT_EQ(cut.size(), 1) << cut.join(u'\n').toStdString();
    EXPECT_TRUE(cut[0].startsWith(u"QPushButton 'narrow'"_qs)) << cut[0].toStdString();

    // A control placed by hand over another, and one standing out of the window.
    auto *over = new QLabel(PseudoStrings::Translate(u"Over"_qs), &dialog);
    over->setObjectName(u"over"_qs);
    // Same size as the button but 5 pixels further right, so they overlap nearly completely. This
    // needs the button's final geometry, hence after the dialog is shown.
    over->setGeometry(narrow->geometry().translated(5, 0));
    // A child added to a parent that is already visible stays hidden until shown itself, and the
    // checks look at visible controls.
    over->show();
    auto *outside = new QLabel(PseudoStrings::Translate(u"Out"_qs), &dialog);
    outside->setObjectName(u"outside"_qs);
    // Only the first 10 of its 200 pixels are inside: in a dialog 300 wide it would run from 290
    // to 490.
    outside->setGeometry(dialog.width() - 10, 0, 200, 20);
    outside->show();
    // A new object is needed, as the first one keeps the controls it found before these two were
    // added.
    const WindowCheck placedCheck(&dialog);
    const QStringList placed = placedCheck.Overlaps() + placedCheck.OutOfParent();
    // Either control may be named first, so both wordings are accepted.
    EXPECT_TRUE(placed.filter(u"lies over QLabel 'over'"_qs).size() == 1
                || placed.filter(u"QLabel 'over' lies over"_qs).size() == 1)
        << placed.join(u'\n').toStdString();
    EXPECT_EQ(placed.filter(u"QLabel 'outside' stands out of"_qs).size(), 1)
        << placed.join(u'\n').toStdString();
}

} // namespace
