/*
 * Sends key and mouse events to the fax list widgets and checks what reaches the fixture's
 * recorders and row models. The list tests share one order: add a row, call Open(), attach the
 * view, then size and show it before asking for a row's position. Mouse events go to the list's
 * viewport, because item rectangles are in its coordinates.
 */
#include "../view/FaxListFixture.h"

#include "client/app/ui/FaxListCtrl.h"
#include "client/app/ui/FaxListView.h"
#include "client/app/ui/ImageListCtrl.h"
#include "client/app/view/FaxListIds.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

using namespace FaxListIds;

namespace {

class FaxListViewTest : public ::testing::Test, public FaxListFixture
{
protected:
    void SetUp() override { TestApplication(); }
};

TEST_F(FaxListViewTest, DeleteKeyIsTheDeleteCommand)
{
    Add(FaxRow{});
    Open();
    CFaxListView view;
    view.Attach(&C());
    view.resize(600, 300);
    view.ShowList(IDC_LIST_RECV);
    view.show();
    CFaxListCtrl *list = view.List(IDC_LIST_RECV);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->model()->rowCount(), 1);
    // The key deletes with whatever is held with it: Shift, Ctrl, the keypad's Del.
    for (const Qt::KeyboardModifiers held : {Qt::KeyboardModifiers(Qt::NoModifier),
                                             Qt::KeyboardModifiers(Qt::ShiftModifier),
                                             Qt::KeyboardModifiers(Qt::ControlModifier),
                                             Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
        // Emptied on each pass, so every modifier has to produce exactly one delete command of its
        // own.
        commands.ids.clear();
        QTest::keyClick(list, Qt::Key_Delete, held);
        EXPECT_EQ(commands.ids, std::vector<UINT>{ID_DELETE}) << held.toInt();
    }
}

TEST_F(FaxListViewTest, ClearingThePictureListDropsItsPictures)
{
    CImageListCtrl images;
    for (int i = 0; i < 5; ++i)
        images.AddImage(QIcon(), QString::number(i));
    ASSERT_EQ(images.count(), 5);
    images.Clear();
    EXPECT_EQ(images.count(), 0);
    // The item count and the picture collection are checked separately: after five additions,
    // Clear() has to empty both.
    EXPECT_TRUE(images.Images().isEmpty());
}

TEST_F(FaxListViewTest, DraggingRowsOntoAUserFolderFilesThem)
{
    const int id = Add(FaxRow{});
    Open();
    CFaxListView view;
    view.Attach(&C());
    int selectedInTree = 0;
    // Takes the place of the folder tree: every point lies over folder 33, and selectedInTree
    // changes only when the view asks for the folder to be selected.
    view.SetFolderLocator([&](const QPoint &, bool select) {
        if (select)
            selectedInTree = 33;
        return 33;
    });
    view.resize(600, 300);
    view.ShowList(IDC_LIST_RECV);
    view.show();
    CFaxListCtrl *list = view.List(IDC_LIST_RECV);
    const QPoint at = list->visualRect(list->model()->index(0, 1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(C().Model(IDC_LIST_RECV)->GetItemCountByState(RC_ITEM_SELECTED), 1);
    EXPECT_EQ(launcher.opened, std::vector<int>({id, id})); // selection change, then the click

    auto send = [&](QEvent::Type type, const QPoint &p, Qt::MouseButtons buttons) {
        // The button argument stays LeftButton throughout, while buttons tells what is still held:
        // the left button during press and moves, none at the release.
        QMouseEvent event(type, p, list->viewport()->mapToGlobal(p), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(list->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    // Moving 30 pixels each way with the button held turns the press into a drag. The next move
    // goes on with it, and by then folder 33 has been selected in the tree.
    send(QEvent::MouseMove, at + QPoint(30, 30), Qt::LeftButton);
    ASSERT_TRUE(C().IsDragging());
    send(QEvent::MouseMove, at + QPoint(40, 40), Qt::LeftButton);
    EXPECT_EQ(selectedInTree, 33);
    send(QEvent::MouseButtonRelease, at + QPoint(40, 40), Qt::NoButton);
    EXPECT_FALSE(C().IsDragging());
    EXPECT_EQ(list->model()->rowCount(), 0);
    // The row has left the shown list, but its record is still in the fax list and now belongs to
    // folder 33.
    EXPECT_EQ(C().FolderOf(*C().GetFaxList(IDC_LIST_RECV)->GetAt(0)), 33);
}

TEST_F(FaxListViewTest, DoubleClickOpensTheFaxInTheViewer)
{
    const int id = Add(FaxRow{});
    Open();
    CFaxListView view;
    view.Attach(&C());
    view.resize(600, 300);
    view.ShowList(IDC_LIST_RECV);
    view.show();
    CFaxListCtrl *list = view.List(IDC_LIST_RECV);
    const QPoint at = list->visualRect(list->model()->index(0, 1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // The single click that comes first must not add an entry: exactly one viewing is expected.
    EXPECT_EQ(launcher.viewed, (std::vector<std::pair<int, int>>{{id, 1}}));
}

} // namespace
