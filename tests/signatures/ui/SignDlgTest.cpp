/*
 * Runs the signature library dialog on a library saved to a temporary folder, with passwords
 * queued in a fake UI. The fixture writes three images for one user; each test queues its
 * passwords before the dialog starts, since they are asked for during OnInitDialog or DoModal.
 * After the dialog ends, the library is read back from disk and its image widths are compared,
 * which shows both content and order.
 */
#include "tests/platform/PrivateRuntimeFolder.h"
#include "tests/signatures/FakeSignDlgUi.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include "platform/ui/FilePickerSpy.h"
#include "platform/ui/MessageBoxSpy.h"
#include "signatures/VessikModule.h"
#include "signatures/ui/SignDlg.h"

#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The member folder, message box spy and fake UI are made anew for each test, so changes to the
// library do not carry over.
class SignDlgTest : public PrivateRuntimeFolder
{
protected:
    void SetUp() override
    {
        PrivateRuntimeFolder::SetUp();
        TestApplication();
        // The data folder holds the signature libraries alone: the string table is the
        // install folder's, beside the library file.
        SetVessikModuleFolder(m_dir.path());
        CSignDlg::SaveGlobalMemString(QStringLiteral("VESSIK_SAVE_PSW"), QString());
        // A signature, a stamp and a tall mark.
        CSignLibrary lib;
        lib.m_moduleFolder = m_dir.path();
        lib.m_strUserName = "alice";
        // The key is the MD5 of the password followed by the user name: "pw" and "alice" give
        // "pwalice". The tests open the same library with "pw".
        lib.m_strKey = CSignDlgController::CalMD5("pwalice");
        // The three widths differ, so a width alone identifies an item later on.
        for (QSize size : {QSize(200, 80), QSize(120, 120), QSize(40, 150)}) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setPen(QPen(Qt::black, 4));
            p.drawEllipse(QRect(QPoint(8, 8), size - QSize(16, 16)));
            // Painting has to end before the image is handed on, as the painter still holds it
            // until then.
            p.end();
            auto item = std::make_unique<CSignItem>();
            item->m_image.CreateFromHANDLE(image);
            lib.m_signList.push_back(std::move(item));
        }
        // A fatal failure in SetUp keeps the test body from running on a library that was not
        // saved.
        ASSERT_EQ(lib.SaveSignList(), 1);
    }
    // The module folder is a process-wide setting; left alone, it would go on naming this test's
    // folder.
    void TearDown() override { SetVessikModuleFolder(QString()); }

    static QPushButton *Button(QWidget *dlg, int id)
    {
        return dlg->findChild<QPushButton *>(QString::number(id));
    }

    TempFolder m_dir;
    CMessageBoxSpy m_spy;
    FakeSignDlgUi m_ui;
};

} // namespace

TEST_F(SignDlgTest, OpensPicksAndHandsOverTheSelection)
{
    CSignDlg dlg(nullptr, &m_ui);
    dlg.m_strUserName = "alice";
    m_ui.m_passwords.push_back({"pw"});
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), u"alice's Signature library");
    auto *list = dlg.findChild<QListWidget *>("6003");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    for (int id : {6001, 6002, 6004, 6005, IDOK, IDCANCEL})
        EXPECT_NE(Button(&dlg, id), nullptr) << id;

    list->setCurrentRow(2);
    EXPECT_TRUE(SaveScreenshot(&dlg, QStringLiteral("SignDlg")));
    Button(&dlg, IDOK)->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The selected image belongs to the caller once the dialog is accepted, hence the delete
    // below.
    ASSERT_NE(dlg.m_pSelSign, nullptr);
    EXPECT_EQ(dlg.m_pSelSign->GetWidth(), 40);
    delete dlg.m_pSelSign;
    // The chosen item moves to the front and the rest keep their order: 200, 120, 40 with row 2
    // picked becomes 40, 200, 120.
    EXPECT_EQ(LibraryWidths(m_dir.path(), "alice", "pw"), (std::vector<int>{40, 200, 120}));
}

TEST_F(SignDlgTest, CommandsRedrawTheList)
{
    CSignDlg dlg(nullptr, &m_ui);
    dlg.m_strUserName = "alice";
    dlg.m_bManageOnly = true;
    m_ui.m_passwords.push_back({"pw"});
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    auto *list = dlg.findChild<QListWidget *>("6003");

    list->setCurrentRow(0);
    // Removes the current row, the 200 wide image, leaving 120 and 40.
    Button(&dlg, 6002)->click();
    EXPECT_EQ(list->count(), 2);

    QImage mark(90, 30, QImage::Format_RGB32);
    mark.fill(Qt::black);
    ASSERT_TRUE(mark.save(m_dir.file("mark.png")));
    CFilePickerSpy picker;
    // The file must be queued before the click, because the button asks the picker while it is
    // being handled.
    picker.QueueFiles({m_dir.file("mark.png")});
    Button(&dlg, 6005)->click();
    EXPECT_EQ(list->count(), 3);
    Button(&dlg, 6004)->click(); // no scanner: nothing changes
    EXPECT_EQ(list->count(), 3);

    Button(&dlg, IDCANCEL)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.m_pSelSign, nullptr);
    // Cancel does not undo the edits: the removal was saved, and the added 90 wide image stands
    // first.
    EXPECT_EQ(LibraryWidths(m_dir.path(), "alice", "pw"), (std::vector<int>{90, 120, 40}));
    EXPECT_EQ(m_spy.Count(), 0u);
}

TEST_F(SignDlgTest, WrongPasswordsEndTheDialog)
{
    CSignDlg dlg(nullptr, &m_ui);
    dlg.m_strUserName = "alice";
    for (const char *pw : {"a", "b", "c"})
        m_ui.m_passwords.push_back({pw});
    // The dialog ends by itself, so DoModal can be called without anyone to click. Three wrong
    // passwords give two boxes and a single sleep of 5000, noted in m_sleeps.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(m_spy.Count(), 2u);
    EXPECT_EQ(m_ui.m_sleeps, std::vector<int>{5000});
}

TEST_F(SignDlgTest, DoubleClickIsOk)
{
    CSignDlg dlg(nullptr, &m_ui);
    dlg.m_strUserName = "alice";
    m_ui.m_passwords.push_back({"pw"});
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    auto *list = dlg.findChild<QListWidget *>("6003");
    // The signal is emitted directly and no row is made current first, so the item must come from
    // the signal. Row 1 is the 120 wide image, which then moves to the front.
    emit list->itemDoubleClicked(list->item(1));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_NE(dlg.m_pSelSign, nullptr);
    EXPECT_EQ(dlg.m_pSelSign->GetWidth(), 120);
    delete dlg.m_pSelSign;
    EXPECT_EQ(LibraryWidths(m_dir.path(), "alice", "pw"), (std::vector<int>{120, 200, 40}));
}
