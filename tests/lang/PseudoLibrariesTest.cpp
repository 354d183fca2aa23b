// The shared libraries' dialogs in the pseudo language: the address book and the signature
// library, each reading its tables from the pseudo program folder.
#include "LanguageScope.h"
#include "PseudoFixture.h"
#include "PseudoStrings.h"

#include "contacts/ContactList.h"
#include "contacts/ContactsModule.h"
#include "contacts/XLSSheet.h"
#include "contacts/ui/ContactDetailsDlg.h"
#include "contacts/ui/ContactsDlg.h"
#include "contacts/ui/GroupsDlg.h"
#include "contacts/ui/ImportContactsDlg.h"
#include "contacts/ui/SelContactsDlg.h"
#include "signatures/VessikModule.h"
#include "signatures/ui/ScanSignDlg.h"
#include "signatures/ui/SignChangePwdDlg.h"
#include "signatures/ui/SignDlg.h"
#include "signatures/ui/SignPwdDlg.h"

#include "platform/text/CodePage.h"
#include "platform/ui/MessageBoxSpy.h"
#include "tests/signatures/FakeSignDlgUi.h"
#include "tests/support/GuiTest.h"
#include "tests/support/ScopedRestore.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace {

// A program folder whose tables are the pseudo ones, with the database templates of the
// build; the libraries read from it in the pseudo language for the case.
class PseudoLibrariesTest : public PseudoLanguageTest
{
protected:
    void SetUp() override
    {
        PseudoLanguageTest::SetUp();
        m_language.emplace(Folder(), QStringLiteral("Dunmere"), PseudoStrings::kLcid);
        ASSERT_TRUE(m_language->Loaded());
        QFile::link(BuildBinFolder() + QStringLiteral("Templates"),
                    m_program.file(QStringLiteral("Templates")));
        QFile::link(Folder() + QStringLiteral("strings"), m_program.file(QStringLiteral("strings")));
        // The libraries read from the pseudo install folder and write into the same folder.
        SetModuleInstallFolder(m_program.path());
        SetModuleFolder(m_program.path());
        SetVessikInstallFolder(m_program.path());
        SetVessikModuleFolder(m_program.path());
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeFolder.path()));
    }
    void TearDown() override
    {
        SetVessikModuleFolder(QString());
        SetVessikInstallFolder(QString());
        SetModuleFolder(QString());
        SetModuleInstallFolder(QString());
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_runtime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    QString Database() const
    {
        return m_program.file(QStringLiteral("FaxFiles/alice/Contacts.dat"));
    }

    TempFolder m_program;
    TempFolder m_runtimeFolder;
    bool m_hadRuntime = false;
    QByteArray m_runtime;
    CMessageBoxSpy m_boxes;
    // Last, so that it ends first: back to 1033 while the folders still stand.
    std::optional<LanguageScope> m_language;
};

} // namespace

TEST_F(PseudoLibrariesTest, AddressBookDialogs)
{
    CContactList store;
    ASSERT_EQ(store.Init(Database()), 1);
    CContactGroupList groups;
    store.GetGroupList(&groups);
    auto *item = new CContactItem;
    item->sFirstName = QStringLiteral("Ann");
    item->sFaxNumW = QStringLiteral("0101");
    item->nGroupID = groups.at(0)->nID;
    ASSERT_EQ(store.AddContact(item), 1);

    // The group names, contacts and columns of a sheet are the user's.
    const auto userData = [](WindowCheck &audit) {
        for (const char *name :
             {"5017", "5022", "5021", "5029", "5044", "5043", "5002", "5003", "5051", "5057", "5031"})
            audit.Data(QLatin1String(name));
    };
    {
        CContactsDlg dialog;
        dialog.sUserName = QStringLiteral("alice");
        dialog.show();
        ProcessEventsUntil([&] { return false; }, 100);
        ExpectFits(&dialog, u"contacts_address_book"_qs, userData);
        dialog.reject();
    }
    {
        CContactDetailsDlg dialog(nullptr, &groups);
        CContactItem ann;
        ann.sFirstName = QStringLiteral("Ann");
        dialog.Load(ann);
        ASSERT_TRUE(dialog.OnInitDialog());
        ExpectFits(&dialog, u"contacts_details"_qs, userData);
    }
    {
        CGroupsDlg dialog(nullptr, store, groups);
        ExpectFits(&dialog, u"contacts_groups"_qs, userData);
        // New asks the group's name in a dialog of its own, read while it waits.
        bool asked = false;
        QTimer::singleShot(0, [&] {
            QWidget *name = QApplication::activeModalWidget();
            ASSERT_NE(name, nullptr);
            ExpectFits(name, u"contacts_group_name"_qs);
            asked = true;
            qobject_cast<QDialog *>(name)->reject();
        });
        dialog.findChild<QPushButton *>(u"5045"_qs)->click();
        EXPECT_TRUE(asked);
    }
    {
        TempFolder sheetFolder;
        sheetFolder.write(u"p.csv"_qs, "First,Last,Fax\r\nDan,Lo,0123\r\n");
        CXLSSheet sheet;
        ASSERT_EQ(sheet.Open(sheetFolder.file(u"p.csv"_qs)), 1);
        ASSERT_EQ(sheet.ReadSheet(sheet.sSheet), 1);
        CImportContactsDlg dialog(nullptr, sheet, groups);
        ExpectFits(&dialog, u"contacts_import"_qs, [&](WindowCheck &audit) {
            userData(audit);
            audit.Data(u"5052"_qs); // the sheets of the workbook
        });
    }
    {
        CSelContactsDlg dialog;
        dialog.sUserName = QStringLiteral("alice");
        ASSERT_EQ(dialog.OnInitDialog(), 1);
        ExpectFits(&dialog, u"contacts_select"_qs, userData);
    }
}

TEST_F(PseudoLibrariesTest, SignatureDialogs)
{
    {
        CSignPwdDlg dialog;
        dialog.OnInitDialog();
        ExpectFits(&dialog, u"vessik_password"_qs);
    }
    {
        CSignChangePwdDlg dialog;
        ExpectFits(&dialog, u"vessik_change_password"_qs);
    }
    {
        // A library of alice's with one mark in it.
        CSignLibrary library;
        library.m_moduleFolder = m_program.path();
        library.m_strUserName = QStringLiteral("alice");
        library.m_strKey = CSignDlgController::CalMD5(QStringLiteral("pwalice"));
        QImage mark(120, 60, QImage::Format_RGB32);
        mark.fill(Qt::white);
        auto sign = std::make_unique<CSignItem>();
        sign->m_image.CreateFromHANDLE(mark);
        library.m_signList.push_back(std::move(sign));
        ASSERT_EQ(library.SaveSignList(), 1);
        CSignDlg::SaveGlobalMemString(QStringLiteral("VESSIK_SAVE_PSW"), QString());
        FakeSignDlgUi ui;
        ui.m_passwords.push_back({QStringLiteral("pw")});
        CSignDlg dialog(nullptr, &ui);
        dialog.m_strUserName = QStringLiteral("alice");
        ASSERT_TRUE(dialog.OnInitDialog());
        ExpectFits(&dialog, u"vessik_library"_qs);
    }
    {
        CScanSignDlg dialog;
        ExpectFits(&dialog, u"vessik_scan"_qs);
    }
}
