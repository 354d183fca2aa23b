#include "client/session/ui/WaitProgressDlg.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

QProgressDialog *ShownBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QProgressDialog *>(w);
            box && box->objectName() == u"WaitForServer"_qs && box->isVisible())
            return box;
    }
    return nullptr;
}

// A close as the window manager delivers it (the title bar's button, Alt+F4): to the native
// window, from where it reaches the widget as a spontaneous close.
void CloseFromWindowManager(QWidget &widget)
{
    QCloseEvent close;
    QCoreApplication::sendEvent(widget.windowHandle(), &close);
}

// Text an input method (a compose key, a CJK input) commits.
void CommitText(QWidget *widget, const QString &text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(widget, &commit);
}

} // namespace

TEST(WaitProgressDlg, QuickAnswerShowsNothingAndASlowOneCanBeGivenUp)
{
    TestApplication();
    LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
    QWidget window;
    window.show();
    CWaitProgressDlg progress(&window);
    progress.showAfterMs = 100;

    // An answer within the delay: no box, and the wait reports it.
    QElapsedTimer clock;
    clock.start();
    bool sawBox = false;
    EXPECT_TRUE(progress.Wait([&] {
        sawBox = sawBox || ShownBox();
        return clock.elapsed() > 30;
    }));
    EXPECT_FALSE(sawBox);

    // No answer: the box comes, and its Cancel ends the wait.
    QString text;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (QProgressDialog *box = ShownBox()) {
            text = box->labelText();
            if (auto *cancel = box->findChild<QPushButton *>())
                cancel->click();
        }
    });
    clicker.start(20);
    EXPECT_FALSE(progress.Wait([] { return false; }));
    EXPECT_EQ(text, u"Waiting for the server's answer ..."_qs);
    EXPECT_EQ(ShownBox(), nullptr);
}

// From the wait's start the window and the dialogs it owns take no clicks, keys or closes from
// the window manager, while a box that a handler brings up during the wait is answered as usual
// (held, it could never be closed, and the wait under it would never return).
TEST(WaitProgressDlg, HoldsTheWindowsInputButNotABoxOpenedMeanwhile)
{
    TestApplication();
    QWidget window;
    auto *button = new QPushButton(u"Go"_qs, &window);
    window.show();
    QDialog owned(&window);
    auto *ownedButton = new QPushButton(u"Go"_qs, &owned);
    auto *ownedEdit = new QLineEdit(&owned);
    ownedEdit->move(0, 40);
    owned.show();
    QWidget stranger;
    auto *strangerButton = new QPushButton(u"Go"_qs, &stranger);
    stranger.show();
    int clicks = 0;
    int ownedClicks = 0;
    int strangerClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(ownedButton, &QPushButton::clicked, [&] { ++ownedClicks; });
    QObject::connect(strangerButton, &QPushButton::clicked, [&] { ++strangerClicks; });
    int ownedRejects = 0;
    QObject::connect(&owned, &QDialog::rejected, [&] { ++ownedRejects; });
    CWaitProgressDlg progress(&window);

    int answer = -1;
    bool boxStuck = false;
    QTimer::singleShot(10, [&] {
        QTest::keyClick(&owned, Qt::Key_Escape);
        CloseFromWindowManager(owned);
        CloseFromWindowManager(window);
        CommitText(ownedEdit, u"x"_qs);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(ownedButton, Qt::LeftButton);
        QTest::mouseClick(strangerButton, Qt::LeftButton);
        QMessageBox box(QMessageBox::Question,
                        u"Q"_qs,
                        u"Q?"_qs,
                        QMessageBox::Yes | QMessageBox::No,
                        &window);
        QTimer::singleShot(50, &box, [&box] {
            QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
        });
        QTimer::singleShot(2000, &box, [&] {
            boxStuck = true;
            box.done(QMessageBox::Yes);
        });
        answer = box.exec();
    });
    EXPECT_TRUE(progress.Wait([&] { return answer != -1; }));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ownedClicks, 0);
    EXPECT_EQ(strangerClicks, 1);
    EXPECT_FALSE(boxStuck);
    EXPECT_EQ(answer, int(QMessageBox::No));
    EXPECT_EQ(ownedRejects, 0);
    EXPECT_TRUE(owned.isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(ownedEdit->text(), QString());

    // The hold ends with the wait, for the window and the dialog it owns alike.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(ownedButton, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ownedClicks, 1);
    CommitText(ownedEdit, u"x"_qs);
    EXPECT_EQ(ownedEdit->text(), u"x"_qs);
    CloseFromWindowManager(owned);
    EXPECT_EQ(ownedRejects, 1);
}
