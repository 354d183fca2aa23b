#include "client/session/ui/WaitProgressDlg.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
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
