/*
 * Drives the signature dialog's controller without a window: passwords come from a scripted user,
 * message boxes and file pickers from spies, and libraries are real files in a temporary folder. A
 * library is opened by a key, the digest of password plus account, which also determines its file
 * name. Most cases therefore run OnInitDialog first, act on the list in memory, and then read the
 * file back through a separate library object to see what was saved. The remembered key lives in a
 * memory block shared by the whole process, so the fixture clears it before each case.
 */
#include "tests/platform/PrivateRuntimeFolder.h"
#include "tests/signatures/FakeSignDlgUi.h"
#include "tests/support/TempFolder.h"

#include "platform/image/ImageFormat.h"
#include "platform/kernel/ProgramFolder.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/FilePickerSpy.h"
#include "platform/ui/MessageBoxSpy.h"
#include "signatures/SignDlgController.h"
#include "signatures/VessikModule.h"

#include <QDir>
#include <QFile>

#include <ctime>
#include <utime.h>

#include <gtest/gtest.h>

namespace {

const QString kSavePsw = QString::fromUtf16(CSignDlgController::kSavePswKey);

class SignDlgControllerTest : public PrivateRuntimeFolder
{
protected:
    void SetUp() override
    {
        PrivateRuntimeFolder::SetUp();
        // A process keeps its keyed blocks: start every case with nothing remembered.
        CSignDlgController::SaveGlobalMemString(kSavePsw, QString());
        // Folder and account must be set before OnInitDialog, which uses both to find the library.
        m_ctl.m_library.m_moduleFolder = m_dir.path();
        m_ctl.m_strUserName = QStringLiteral("alice");
    }
    // The folder's path is joined without a separator, so it has to end in a slash already.
    QString AccountFolder() const { return m_dir.path() + "FaxFiles/alice/"; }
    // QDir::Files without QDir::Hidden leaves out names that begin with a dot, so a temporary file
    // of that kind has to be looked for by its full name.
    QStringList Files() const { return QDir(AccountFolder()).entryList(QDir::Files); }
    std::vector<int> Widths(const QString &password) const
    {
        // Reads the file through a fresh library, so it shows what was saved, whereas ListWidths
        // shows the controller's list in memory. A password that opens nothing gives an empty
        // result.
        return LibraryWidths(m_dir.path(), "alice", password);
    }
    std::vector<int> ListWidths() const
    {
        std::vector<int> widths;
        for (const auto &item : m_ctl.m_library.m_signList)
            widths.push_back(item->m_image.GetWidth());
        return widths;
    }
    std::vector<QString> BoxTexts() const
    {
        std::vector<QString> texts;
        for (const auto &call : m_spy.Calls())
            texts.push_back(call.text);
        return texts;
    }
    // An existing library of alice under "pw", opened.
    void OpenExisting(std::initializer_list<int> widths)
    {
        WriteLibrary(m_dir.path(), "alice", "pw", widths);
        // The save flag stays false, so opening this way leaves no remembered key behind.
        m_ui.m_passwords.push_back({"pw"});
        ASSERT_TRUE(m_ctl.OnInitDialog());
    }

    TempFolder m_dir;
    CMessageBoxSpy m_spy;
    FakeSignDlgUi m_ui;
    // Built from m_ui, so it is declared after it; members are destroyed in reverse order, and the
    // scripted user outlives the controller.
    CSignDlgController m_ctl{m_ui};
};

} // namespace

// The library's two folders: the signature libraries go to the program's data folder (or the
// one the program names), while the string table stays the install folder's.
TEST(VessikModuleFolders, TheDataFolderMovesTheTablesStay)
{
    EXPECT_EQ(VessikModuleFolder(), DataFolder());
    const QString text = LoadVessikString(60007);
    ASSERT_FALSE(text.isEmpty());
    TempFolder data;
    SetVessikModuleFolder(data.path());
    EXPECT_EQ(VessikModuleFolder(), data.path());
    EXPECT_EQ(LoadVessikString(60007), text);
    // The folder setting outlives the test, so it is put back; a null string returns to the
    // default data folder.
    SetVessikModuleFolder(QString());
    EXPECT_EQ(VessikModuleFolder(), DataFolder());
}

TEST(SignDlgHelpers, DigestThresholdAndThumbnails)
{
    EXPECT_EQ(CSignDlgController::CalMD5(""), u"");
    EXPECT_EQ(CSignDlgController::CalMD5("abc"), u"900150983cd24fb0d6963f7d28e17f72");

    // The mean is truncated and then held within 1..254: 127.9 gives 127, 0.9 would give 0 and is
    // raised to 1, and 255 is lowered to 254.
    const std::pair<float, int> thresholds[]
        = {{0, 1}, {-3, 1}, {0.9f, 1}, {127.9f, 127}, {254.5f, 254}, {255, 254}};
    for (const auto &[mean, level] : thresholds)
        EXPECT_EQ(CSignDlgController::ImportThreshold(mean), level) << mean;

    // The longer side is scaled to 96 and the other is centred: 200 x 100 becomes 96 x 48 with (96
    // - 48) / 2 = 24 rows above. Smaller pictures are enlarged, and a side of zero gives a null
    // rectangle.
    EXPECT_EQ(CSignDlgController::ThumbnailRect(200, 100), QRect(0, 24, 96, 48));
    EXPECT_EQ(CSignDlgController::ThumbnailRect(100, 200), QRect(24, 0, 48, 96));
    EXPECT_EQ(CSignDlgController::ThumbnailRect(50, 50), QRect(0, 0, 96, 96));
    EXPECT_EQ(CSignDlgController::ThumbnailRect(0, 50), QRect());

    // An entry without a picture draws as the framed white square.
    const QImage empty = CSignDlgController::Thumbnail(CxImage());
    ASSERT_EQ(empty.size(), QSize(96, 96));
    EXPECT_EQ(empty.pixel(0, 0), qRgb(192, 192, 192));
    EXPECT_EQ(empty.pixel(95, 50), qRgb(192, 192, 192));
    EXPECT_EQ(empty.pixel(48, 48), qRgb(255, 255, 255));

    QImage black(200, 100, QImage::Format_RGB32);
    black.fill(Qt::black);
    CxImage wide;
    ASSERT_TRUE(wide.CreateFromHANDLE(black));
    const QImage thumb = CSignDlgController::Thumbnail(wide);
    // The picture covers rows 24 to 71 of the thumbnail, so row 10 is still background and row 48
    // is ink.
    EXPECT_EQ(thumb.pixel(48, 10), qRgb(255, 255, 255));
    EXPECT_EQ(thumb.pixel(48, 48), qRgb(0, 0, 0));
}

TEST_F(SignDlgControllerTest, NoLibraryAsksWhetherToCreateOne)
{
    for (int answer : {IDNO, IDCANCEL}) {
        m_spy.QueueAnswer(answer);
        EXPECT_FALSE(m_ctl.OnInitDialog());
    }
    ASSERT_EQ(m_spy.Count(), 2u);
    EXPECT_EQ(m_spy.Calls()[0].text, LoadVessikString(60007));
    EXPECT_EQ(m_spy.Calls()[0].flags, MB_YESNOCANCEL | MB_ICONWARNING | 0x200u);
    // Declining ends the dialog before any password question.
    EXPECT_TRUE(m_ui.m_showSave.empty());

    // Yes: a new library, its password asked without the save box, nothing read or written.
    m_spy.QueueAnswer(IDYES);
    // The answer asks for saving, but the question did not offer it, so the key must not be
    // remembered.
    m_ui.m_passwords.push_back({"pw", true});
    ASSERT_TRUE(m_ctl.OnInitDialog());
    EXPECT_EQ(m_ui.m_showSave, std::vector<bool>{false});
    EXPECT_TRUE(Files().isEmpty()); // Cancel now would leave nothing
    EXPECT_EQ(CSignDlgController::LoadGlobalMemString(kSavePsw), u"");

    // OK leaves an empty library, which opens as one, with the save box.
    EXPECT_EQ(m_ctl.OnOK(), nullptr);
    EXPECT_EQ(Files().size(), 1);
    // A second controller with its own script stands for the next opening, and its record of
    // questions starts empty.
    FakeSignDlgUi ui;
    CSignDlgController again(ui);
    again.m_library.m_moduleFolder = m_dir.path();
    again.m_strUserName = "alice";
    ui.m_passwords.push_back({"pw"});
    ASSERT_TRUE(again.OnInitDialog());
    EXPECT_EQ(ui.m_showSave, std::vector<bool>{true});
    EXPECT_TRUE(again.m_library.m_signList.empty());
    // Still the three questions from before: the second opening found the file and did not offer
    // to create one.
    EXPECT_EQ(m_spy.Count(), 3u);
}

TEST_F(SignDlgControllerTest, ThreeWrongPasswordsPauseAndCancel)
{
    WriteLibrary(m_dir.path(), "alice", "pw", {30});
    // The fourth answer is the right one and must stay unused: the dialog gives up after three
    // tries.
    for (const char *pw : {"a", "b", "c", "pw"})
        m_ui.m_passwords.push_back({pw, true});
    EXPECT_FALSE(m_ctl.OnInitDialog());
    // Only the first two failures show the message; the third leads to the pause instead. The
    // scripted user records the 5000 milliseconds without waiting.
    EXPECT_EQ(BoxTexts(), (std::vector<QString>(2, LoadVessikString(60002))));
    EXPECT_EQ(m_ui.m_sleeps, std::vector<int>{5000});
    EXPECT_EQ(m_ui.m_passwords.size(), 1u);
    EXPECT_EQ(CSignDlgController::LoadGlobalMemString(kSavePsw), u"");
}

TEST_F(SignDlgControllerTest, RightPasswordOnALaterTryIsRememberedWhenAsked)
{
    WriteLibrary(m_dir.path(), "alice", "pw", {30, 40});
    m_ui.m_passwords.push_back({"wrong", true});
    m_ui.m_passwords.push_back({"pw", true});
    ASSERT_TRUE(m_ctl.OnInitDialog());
    EXPECT_EQ(ListWidths(), (std::vector<int>{30, 40}));
    EXPECT_EQ(m_spy.Count(), 1u);
    EXPECT_TRUE(m_ui.m_sleeps.empty());
    // The block holds the digest of password plus account, the same value as the library's key,
    // and not the password itself.
    const QString key = CSignDlgController::CalMD5("pwalice");
    EXPECT_EQ(m_ctl.m_library.m_strKey, key);
    EXPECT_EQ(CSignDlgController::LoadGlobalMemString(kSavePsw), key);

    // The next opening takes the remembered key without asking.
    FakeSignDlgUi ui;
    CSignDlgController again(ui);
    again.m_library.m_moduleFolder = m_dir.path();
    again.m_strUserName = "alice";
    // This script is empty, so any password question would be cancelled and the opening would
    // fail.
    ASSERT_TRUE(again.OnInitDialog());
    EXPECT_TRUE(ui.m_showSave.empty());
    EXPECT_EQ(again.m_library.m_signList.size(), 2u);
}

TEST_F(SignDlgControllerTest, NotRememberedUnlessAsked)
{
    OpenExisting({30});
    EXPECT_EQ(CSignDlgController::LoadGlobalMemString(kSavePsw), u"");
}

TEST_F(SignDlgControllerTest, RememberedKeyWithoutAFileIsForgottenAndThePasswordAsked)
{
    WriteLibrary(m_dir.path(), "alice", "pw", {30});
    // This key was made for another account, so no file in alice's folder has the name it leads
    // to. The controller reports that, empties the block and falls back to asking.
    CSignDlgController::SaveGlobalMemString(kSavePsw, CSignDlgController::CalMD5("pwbob"));
    m_ui.m_passwords.push_back({"pw"});
    ASSERT_TRUE(m_ctl.OnInitDialog());
    EXPECT_EQ(BoxTexts(), std::vector<QString>{LoadVessikString(60002)});
    EXPECT_EQ(ListWidths(), std::vector<int>{30});
    EXPECT_EQ(CSignDlgController::LoadGlobalMemString(kSavePsw), u"");
}

TEST_F(SignDlgControllerTest, ExistingLibraryFoundWhateverTheCaseOfItsName)
{
    WriteLibrary(m_dir.path(), "alice", "pw", {30});
    const QString name = Files().front();
    // On a case-sensitive file system the lower-case name is a different one, so looking only for
    // the exact name would miss the file and offer to create a new library.
    ASSERT_TRUE(QDir(AccountFolder()).rename(name, name.toLower()));
    m_ui.m_passwords.push_back({"pw"});
    ASSERT_TRUE(m_ctl.OnInitDialog());
    EXPECT_EQ(m_spy.Count(), 0u); // not taken for a new library
    EXPECT_EQ(ListWidths(), std::vector<int>{30});
}

TEST_F(SignDlgControllerTest, EmptyAccountEndsTheDialog)
{
    m_ctl.m_strUserName.clear();
    EXPECT_FALSE(m_ctl.OnInitDialog());
    EXPECT_EQ(m_spy.Count(), 0u);
    // The dialog must end before creating any folder, since an empty account has none of its own.
    EXPECT_FALSE(QDir(m_dir.path() + "FaxFiles").exists());
}

TEST_F(SignDlgControllerTest, PickingHandsOverACopyAndMovesItToTheHead)
{
    OpenExisting({30, 40, 50});

    // Nothing selected: no picture, the order kept.
    EXPECT_EQ(m_ctl.OnOK(), nullptr);
    EXPECT_EQ(Widths("pw"), (std::vector<int>{30, 40, 50}));

    // Index 2 is the picture 50 wide; OnOK moves it to the head and saves, so 30, 40, 50 becomes
    // 50, 30, 40.
    m_ctl.m_nSel = 2;
    std::unique_ptr<CxImage> picked = m_ctl.OnOK();
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->GetWidth(), 50);
    EXPECT_NE(picked.get(), &m_ctl.m_library.m_signList[0]->m_image);
    // Destroying the library's picture shows that the one handed over does not share its data.
    m_ctl.m_library.m_signList[0]->m_image.Destroy();
    EXPECT_TRUE(picked->IsValid()); // a deep copy
    EXPECT_EQ(Widths("pw"), (std::vector<int>{50, 30, 40}));

    // Managing only: reordered and saved, nothing handed over.
    m_ctl.m_library.m_signList[0]->m_image.Copy(*picked);
    m_ctl.m_bManageOnly = true;
    m_ctl.m_nSel = 1;
    EXPECT_EQ(m_ctl.OnOK(), nullptr);
    EXPECT_EQ(Widths("pw"), (std::vector<int>{30, 50, 40}));
}

TEST_F(SignDlgControllerTest, ChangePasswordSavesUnderTheNewKeyBeforeDeleting)
{
    OpenExisting({30, 40});
    // The file name follows from the key, so a new password means a new file, and the old name has
    // to be noted now to check that it goes.
    const QString oldName = Files().front();
    m_ui.m_newPasswords.push_back("new");
    ASSERT_TRUE(m_ctl.OnButtonModifyPwd());
    EXPECT_FALSE(Files().contains(oldName));
    EXPECT_EQ(Files().size(), 1);
    EXPECT_EQ(Widths("new"), (std::vector<int>{30, 40}));
    // Changing the password stores the new key in the block, although the library was opened
    // without asking for that.
    EXPECT_EQ(CSignDlgController::LoadGlobalMemString(kSavePsw),
              CSignDlgController::CalMD5("newalice"));

    // The same password again keeps the file it just wrote.
    m_ui.m_newPasswords.push_back("new");
    // Old and new key are equal here, so both lead to one file name; deleting the old file after
    // the save would remove the only copy.
    ASSERT_TRUE(m_ctl.OnButtonModifyPwd());
    EXPECT_EQ(Widths("new"), (std::vector<int>{30, 40}));

    // A save that fails keeps the old file and key, and says so.
    const QString blocked = CSignLibrary::FileName(CSignDlgController::CalMD5("lockedalice"));
    // A folder that is not empty now occupies the name the new file needs, so the save cannot put
    // its file there.
    ASSERT_TRUE(QDir(AccountFolder()).mkpath(blocked + "/x"));
    m_ui.m_newPasswords.push_back("locked");
    EXPECT_FALSE(m_ctl.OnButtonModifyPwd());
    EXPECT_EQ(BoxTexts(), std::vector<QString>{LoadVessikString(60008)});
    // The key in memory must go back too; otherwise later saves would use a password whose file
    // was never written.
    EXPECT_EQ(m_ctl.m_library.m_strKey, CSignDlgController::CalMD5("newalice"));
    EXPECT_EQ(Widths("new"), (std::vector<int>{30, 40}));

    // Cancelled: nothing happens.
    EXPECT_FALSE(m_ctl.OnButtonModifyPwd());
}

TEST_F(SignDlgControllerTest, ImportLightensThresholdsAndSavesAtTheHead)
{
    OpenExisting({30});
    // The picture holds 400 black and 800 grey pixels. Their mean is about 67 as drawn and about
    // 107 with both tones raised by 40, so a threshold taken from either falls between the tones.
    QImage grey(60, 20, QImage::Format_RGB32);
    grey.fill(qRgb(100, 100, 100));
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y)
            grey.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(grey.save(m_dir.file("sig.png")));
    ASSERT_TRUE(m_dir.write("broken.png", "\x89PNG but not really"));

    CFilePickerSpy picker;
    picker.QueueFiles({m_dir.file("sig.png")});
    ASSERT_TRUE(m_ctl.OnButtonImport());
    ASSERT_EQ(ListWidths(), (std::vector<int>{60, 30}));
    const CxImage &imported = m_ctl.m_library.m_signList[0]->m_image;
    EXPECT_EQ(imported.GetBpp(), 1);
    // Lightened by 40 the grey is 140, above the mean: white; the black square stays black.
    EXPECT_EQ(qGray(imported.GetImage().pixel(5, 5)), 0);
    EXPECT_EQ(qGray(imported.GetImage().pixel(40, 5)), 255);
    // The import itself writes the library; OnOK has not been called.
    EXPECT_EQ(Widths("pw"), (std::vector<int>{60, 30}));
    ASSERT_FALSE(picker.FileRequests().empty());
    // Every kind the image layer reads is offered, by its type's name.
    const QStringList offered = QtNameFilters(picker.FileRequests()[0].filter);
    EXPECT_EQ(offered, QtNameFilters(PictureOpenFilter()));
    EXPECT_TRUE(offered.contains(QStringLiteral("PCX picture (*.pcx)")));

    // An unreadable file adds nothing and says so; a cancelled picker does nothing.
    picker.QueueFiles({m_dir.file("broken.png")});
    EXPECT_FALSE(m_ctl.OnButtonImport());
    EXPECT_FALSE(m_ctl.OnButtonImport());
    // Two failed calls but one message: the second call found no queued file, which counts as
    // cancelling.
    EXPECT_EQ(BoxTexts(), std::vector<QString>{LoadVessikString(60009)});
    EXPECT_EQ(ListWidths(), (std::vector<int>{60, 30}));
}

// A run-length TGA (which Qt's plugin cannot read) imports like any other picture.
TEST_F(SignDlgControllerTest, ImportReadsRunLengthTarga)
{
    OpenExisting({30});
    // 40 x 10, true colour: each row one run of 20 black pixels and one of 20 white ones.
    QByteArray tga(18, '\0');
    tga[2] = 10;
    tga[12] = 40;
    tga[14] = 10;
    tga[16] = 24;
    tga[17] = 0x20; // rows from the top
    // The byte 0x93 is the run flag plus 19, one less than the run's 20 pixels. The explicit
    // length of 8 is needed because the data contains zero bytes, at which a plain string would
    // end.
    for (int row = 0; row < 10; ++row)
        tga += QByteArray("\x93\x00\x00\x00\x93\xff\xff\xff", 8);
    ASSERT_TRUE(m_dir.write("stamp.tga", tga));

    CFilePickerSpy picker;
    picker.QueueFiles({m_dir.file("stamp.tga")});
    ASSERT_TRUE(m_ctl.OnButtonImport());
    ASSERT_EQ(ListWidths(), (std::vector<int>{40, 30}));
    const QImage &pixels = m_ctl.m_library.m_signList[0]->m_image.GetImage();
    EXPECT_EQ(qGray(pixels.pixel(5, 5)), 0);
    EXPECT_EQ(qGray(pixels.pixel(35, 5)), 255);
}

TEST_F(SignDlgControllerTest, DeleteNeedsASelectionAndSaves)
{
    OpenExisting({30, 40, 50});
    EXPECT_FALSE(m_ctl.OnButtonDelete());
    // Three entries have the indexes 0 to 2, so 3 is the first one out of range and must be
    // refused like no selection.
    m_ctl.m_nSel = 3;
    EXPECT_FALSE(m_ctl.OnButtonDelete());
    m_ctl.m_nSel = 1;
    ASSERT_TRUE(m_ctl.OnButtonDelete());
    // The selection is cleared, because index 1 would now point at the entry that moved up.
    EXPECT_EQ(m_ctl.m_nSel, -1);
    EXPECT_EQ(Widths("pw"), (std::vector<int>{30, 50}));
    EXPECT_FALSE(m_ctl.OnButtonScan()); // no scanner yet
}

// Opening the library removes what a killed save left beside it; a file that was altered is
// refused with a message and nothing is saved over it.
TEST_F(SignDlgControllerTest, AlteredFileIsRefusedAndKilledSavesLeaveNoLitter)
{
    WriteLibrary(m_dir.path(), "alice", "pw", {30, 40});
    const QString name = Files().front();
    QFile file(AccountFolder() + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // The name still fits the password, so the file is found; it is the extra bytes that make its
    // content unacceptable.
    bytes.append("\x01\x02", 2); // no whole record
    ASSERT_TRUE(m_dir.write("FaxFiles/alice/" + name, bytes));
    const QString leftover = "." + name + ".5e1f.tmp";
    ASSERT_TRUE(m_dir.write("FaxFiles/alice/" + leftover, "half a save"));
    // The leftover is dated ten minutes back, so this case covers the removal of an old temporary
    // file, not of one just written.
    const time_t then = ::time(nullptr) - 600;
    const utimbuf times{then, then};
    ASSERT_EQ(::utime(QFile::encodeName(AccountFolder() + leftover).constData(), &times), 0);

    m_ui.m_passwords.push_back({"pw", true});
    EXPECT_FALSE(m_ctl.OnInitDialog());
    // A single message and no second password question: damage is not treated as a wrong password.
    EXPECT_EQ(BoxTexts(), std::vector<QString>{LoadVessikString(CSignDlgController::IDS_DAMAGED)});
    EXPECT_TRUE(LoadVessikString(CSignDlgController::IDS_DAMAGED).contains(u"damaged"));
    EXPECT_EQ(Files(), QStringList{name});
    // Needs its own check, since the leftover's name begins with a dot and Files() would not list
    // it.
    EXPECT_FALSE(QFile::exists(AccountFolder() + leftover));
    // The refused file must stay byte for byte as it was, including the two added bytes.
    EXPECT_EQ(m_dir.read("FaxFiles/alice/" + name), bytes);
    // Although the password was right and saving was asked for, a library that did not open leaves
    // no key remembered.
    EXPECT_EQ(CSignDlgController::LoadGlobalMemString(kSavePsw), u"");
}
