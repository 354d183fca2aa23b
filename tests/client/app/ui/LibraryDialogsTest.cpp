/*
 * Exercises the address book dialog that CLibraryDialogs creates for the account its callback
 * names. One test follows a dialog from refusal without an account through running and closing to
 * the message its owner window gets; the other passes a number and name through the static
 * CCallerStrings into the dialog's fields.
 */
#include "client/app/ui/LibraryDialogs.h"
#include "client/app/notify/CallerStrings.h"
#include "client/app/ui/DialogRunner.h"
#include "contacts/ui/ContactsDlg.h"
#include "platform/messages/MessageSpy.h"

#include "tests/contacts/BookFixture.h"
#include "tests/support/GuiTest.h"

#include <QDialog>
#include <QPointer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TEST(LibraryDialogs, AddressBookOpensForTheAccountAndTellsItsOwnerOnce)
{
    TestApplication();
    BookFolder folder;
    QString account;
    // The lambda captures by reference, so the later assignment to account reaches this same
    // object.
    CLibraryDialogs dialogs([&account] { return account; });
    EXPECT_EQ(dialogs.CreateContactsDialog(nullptr, 0), nullptr); // nobody logged in

    account = QStringLiteral("alice");
    CMessageSpy owner;
    QWidget frame;
    frame.show();
    // QPointer turns null when the dialog is destroyed, which lets the test wait for its deletion
    // after close().
    QPointer<QDialog> dlg = dialogs.CreateContactsDialog(&frame, owner.GetSafeHwnd());
    ASSERT_TRUE(CDialogRunner::Run(dlg));
    // The account's file is made on first use, with its one group.
    ASSERT_TRUE(ProcessEventsUntil([&] { return QFileInfo::exists(folder.database()); }));
    EXPECT_TRUE(dlg->findChild<QTreeView *>(QStringLiteral("5021")) != nullptr);
    dlg->close();
    ASSERT_TRUE(ProcessEventsUntil([&] { return dlg.isNull(); }));
    ASSERT_TRUE(owner.WaitFor(1, IAppDialogs::WM_CONTACTS_CLOSED));
    // The predicate stays false, so events run for the 50 ms and a second close message would be
    // counted.
    ProcessEventsUntil([] { return false; }, 50);
    EXPECT_EQ(owner.Count(IAppDialogs::WM_CONTACTS_CLOSED), 1u);
}

TEST(LibraryDialogs, AddressBookTakesTheLastClickedCaller)
{
    TestApplication();
    BookFolder folder;
    CLibraryDialogs dialogs([] { return QStringLiteral("alice"); });
    CCallerStrings::Set(QStringLiteral("0755123456"), QStringLiteral("Li Wei"));
    std::unique_ptr<QDialog> first(dialogs.CreateContactsDialog(nullptr, 0));
    auto *book = dynamic_cast<CContactsDlg *>(first.get());
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->sFaxNumber, QStringLiteral("0755123456"));
    EXPECT_EQ(book->sNewAddress, QStringLiteral("Li Wei"));
    // The first dialog used up the caller, so this one must start with an empty number.
    std::unique_ptr<QDialog> second(dialogs.CreateContactsDialog(nullptr, 0));
    EXPECT_EQ(static_cast<CContactsDlg *>(second.get())->sFaxNumber, QString());
}

} // namespace
