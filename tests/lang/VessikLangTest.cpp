// The signature library dialog, the signature library's one window of its own, in each checked
// language.

#include "LanguageScope.h"
#include "WindowCheck.h"

#include "signatures/VessikModule.h"
#include "signatures/ui/SignDlg.h"
#include "tests/platform/PrivateRuntimeFolder.h"
#include "tests/signatures/FakeSignDlgUi.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include "platform/ui/MessageBoxSpy.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// Runs its case once per language id. Before each run it stores two pictures in a temporary
// signature library, which the dialog then opens.
class VessikLangTest : public PrivateRuntimeFolder, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        PrivateRuntimeFolder::SetUp();
        TestApplication();
        // A failed assertion in SetUp keeps the case body from running, so a missing table is
        // reported once and not as a row of English texts.
        ASSERT_TRUE(m_strings.Loaded());
        // The accounts' data in a folder of the case's own; the tables are the library's.
        SetVessikModuleFolder(m_dir.path());
        CSignDlg::SaveGlobalMemString(u"VESSIK_SAVE_PSW"_qs, QString());
        // A signature and a stamp.
        CSignLibrary library;
        library.m_moduleFolder = m_dir.path();
        library.m_strUserName = u"alice"_qs;
        // The key is the hash of the password followed by the user name. The case below answers
        // with the same password and sets the same user, so the three must be changed together.
        library.m_strKey = CSignDlgController::CalMD5(u"pwalice"_qs);
        // One wide and one square picture. The ellipse keeps 8 pixels from each edge: in 200x80 it
        // fills 184x64.
        for (QSize size : {QSize(200, 80), QSize(120, 120)}) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setPen(QPen(Qt::black, 4));
            painter.drawEllipse(QRect(QPoint(8, 8), size - QSize(16, 16)));
            // The painter must let go of the image before it is handed on.
            painter.end();
            auto item = std::make_unique<CSignItem>();
            item->m_image.CreateFromHANDLE(image);
            library.m_signList.push_back(std::move(item));
        }
        ASSERT_EQ(library.SaveSignList(), 1);
    }
    // The module folder is global, so it is reset before the temporary folder it names is removed.
    void TearDown() override { SetVessikModuleFolder(QString()); }

    TempFolder m_dir;
    // A member, so the language is in force before SetUp runs and until the fixture is destroyed.
    LanguageScope m_strings{BuildBinFolder(), u"Vessik"_qs, GetParam()};
    CMessageBoxSpy m_boxes;
    FakeSignDlgUi m_ui;
};

TEST_P(VessikLangTest, SignatureLibrary)
{
    CSignDlg dialog(nullptr, &m_ui);
    dialog.m_strUserName = u"alice"_qs;
    // Queued before OnInitDialog, so that the answer is ready when the dialog asks for the
    // password.
    m_ui.m_passwords.push_back({u"pw"_qs});
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.show();
    WindowCheck::Expect(&dialog, u"Vessik"_qs, GetParam(), u"library"_qs);
    dialog.reject();
}

INSTANTIATE_TEST_SUITE_P(Languages, VessikLangTest, ::testing::ValuesIn(kCheckedLanguages));

} // namespace
