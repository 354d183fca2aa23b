// The viewer's main window and dialogs in the pseudo language.
#include "PseudoFixture.h"

#include "viewer/core/LintrelApp.h"
#include "viewer/core/ViewerCommandLine.h"
#include "viewer/core/ui/ConvertOptionsDlg.h"
#include "viewer/core/ui/RotateOptionsDlg.h"
#include "viewer/core/ui/ScanOptionsDlg.h"
#include "viewer/frame/ui/MainFrame.h"
#include "viewer/frame/ui/SendOptionsDlg.h"

#include "../viewer/doc/FakeDocHost.h"
#include "../viewer/frame/FrameFakes.h"
#include "common/IniFile.h"
#include "platform/scan/FakeSourceManager.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/MessageBoxSpy.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"
#include "viewer/core/FaxPage.h"
#include "viewer/core/TextObject.h"
#include "viewer/doc/LintrelDoc.h"
#include "viewer/doc/ui/AnnotTextDlg.h"

#include <QComboBox>
#include <QFile>
#include <QImage>

using namespace FaxHeaderField;

namespace {

// Gives each viewer case the program's pseudo tables, a runtime folder of its own and a settings
// file in a temporary home, so that neither the user's settings nor the session's runtime folder
// is used.
class PseudoViewerTest : public PseudoLanguageTest
{
protected:
    void SetUp() override
    {
        // The base is set up first, since Load belongs to it and is called right after.
        PseudoLanguageTest::SetUp();
        Load(QStringLiteral("Lintrel"));
        // Remembered separately from the value: an unset variable has to be unset again, not set
        // to an empty string.
        m_hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeFolder.path()));
        m_ini.SetPathName(m_home.file(u"UserSetting.ini"_qs));
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the variable no longer
        // points at the temporary folder when that folder goes.
        if (m_hadRuntime)
            qputenv("XDG_RUNTIME_DIR", m_runtime);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // Declared ahead of the settings object and the message box spy, so both temporary folders
    // outlive them.
    TempFolder m_runtimeFolder;
    bool m_hadRuntime = false;
    QByteArray m_runtime;
    TempFolder m_home;
    CIniFile m_ini;
    CMessageBoxSpy m_boxes;
};

// The page's size in pixels and the file's size with its unit in the status bar are data.
void FaxData(WindowCheck &audit)
{
    audit.Data(u"pane3"_qs);
    audit.Data(u"pane4"_qs);
}

} // namespace

// The same received fax is opened once for viewing and once for forwarding, each time in a new
// frame.
TEST_F(PseudoViewerTest, MainWindowInEachMode)
{
    QImage page(1728, 2200, QImage::Format_Grayscale8);
    // A new QImage holds undefined pixels until it is filled.
    page.fill(Qt::white);
    FAX_HEADER h;
    // Sender and Receiver are offsets into the header's bytes. Both fields are filled so that the
    // window has names to show beside its own texts.
    WriteUtf16Field(h.bytes + Sender, ShortText, u"Anna Berg");
    WriteUtf16Field(h.bytes + Receiver, ShortText, u"Sales");
    const QString fax = m_home.file(u"received.tif"_qs);
    // Both modes open this file, so there is no point in going on without it.
    ASSERT_TRUE(WriteFaxFile(fax, page, h));

    NullLintrelHost host;
    CLintrelApp app(host, BuildBinFolder(), m_home.path(), QString());
    // The link and the scanner are made outside the loop because every frame uses them and must be
    // gone before they are.
    FakeClientLink link;
    CFakeSourceManager scanner;
    const std::pair<int, const char *> modes[] = {{VIEWER_MODE_VIEW, "viewer_view"},
                                                  {VIEWER_MODE_FORWARD, "viewer_forward"}};
    for (const auto &[mode, shot] : modes) {
        // Set before the frame is built, because the frame receives the app in its constructor.
        app.m_nViewerMode = mode;
        lintrel::CMainFrame frame(app, scanner.Loader(), &link);
        ASSERT_TRUE(frame.OpenDocument(fax));
        ExpectFits(&frame, QLatin1String(shot), FaxData);
        frame.hide();
    }
}

// Each dialog is rejected after its check, so it is closed before the next one is measured,
// although all four objects live to the end of the case.
TEST_F(PseudoViewerTest, OptionDialogs)
{
    FAX_HEADER h;
    CSendOptionsDlg send(&h, m_home.file(u"UserSetting.ini"_qs));
    ExpectFits(&send, u"viewer_send_options"_qs);
    send.reject();

    CConvertOptionsDlg convert(m_ini);
    ExpectFits(&convert, u"viewer_convert_options"_qs);
    convert.reject();
    CRotateOptionsDlg rotate(m_ini);
    ExpectFits(&rotate, u"viewer_rotate_options"_qs);
    rotate.reject();
    CScanOptionsDlg scan(m_ini);
    ExpectFits(&scan, u"viewer_scan_options"_qs);
    scan.reject();
}

// Builds a document in memory with one blank page and one text on it, then binds the editor to
// that text.
TEST_F(PseudoViewerTest, AnnotationEditor)
{
    CFakeDocHost host{m_home.path()};
    CLintrelDoc doc{host};
    QImage page(1728, 1100, QImage::Format_Mono);
    page.fill(0);
    auto picture = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
    picture->CreateFromHANDLE(page);
    doc.PageList().AddTail(std::make_unique<CFaxPage>(nullptr, std::move(picture)));
    // The page has to be in the list before it can be made current, and GetCurPage below relies on
    // it being current.
    doc.SetCurrentPage(0);
    auto text = std::make_unique<CTextObject>(doc.GetCurPage());
    text->m_strText = QStringLiteral("Received with thanks");
    text->PlaceAt(100, 100);
    // The plain pointer is taken before ownership moves to the page; afterwards text is null, and
    // Bind needs the object.
    CTextObject *annotation = text.get();
    doc.GetCurPage()->AddObject(std::move(text));
    CAnnotTextDlg editor(doc);
    editor.Bind(annotation);
    // The sizes and the fonts are the system's.
    ExpectFits(&editor, u"viewer_annotation"_qs, [&](WindowCheck &audit) {
        // Finds every combo box in the editor by type, so one added later is treated as data as
        // well.
        for (QComboBox *combo : editor.findChildren<QComboBox *>())
            audit.Data(combo);
    });
}
