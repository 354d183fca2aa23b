// The automatic export settings: the keys read once, the controls each switch enables, the
// printer list and Apply with its check.
#include "client/app/export/AutoExportSettings.h"
#include "common/IniFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Hands out a fixed printer list, so the tests do not depend on the printers of the machine.
struct FakePrinters : IPrinterEnum
{
    std::vector<Printer> list;
    bool ok = true;
    bool EnumPrinters(std::vector<Printer> *printers) override
    {
        *printers = list;
        return ok;
    }
};

using S = CAutoExportSettings;

// The settings file lies in a temporary folder of its own for each test. The member app stands for
// the options the running application holds.
class AutoExportSettingsTest : public ::testing::Test
{
protected:
    QString Ini() const { return folder.file(u"UserSetting.ini"_qs); }
    // Reads the file afresh on each call, so it sees what Apply wrote. The default text tells a
    // missing key from an empty one.
    QString Key(const char *key) const
    {
        CIniFile ini;
        ini.SetPathName(Ini());
        return ini.GetString(u"AutoExportOptions", QString::fromUtf8(key), u"<missing>");
    }

    TempFolder folder;
    FakePrinters printers;
    AutoExportOptions app;
};

} // namespace

// Read() is the step that touches the file; Load() fills the dialog from the application's
// options. The file is therefore rewritten between the two, with values that would show if it were
// read again.
TEST_F(AutoExportSettingsTest, TheApplicationReadsTheKeysOnceAndTheDialogStartsFromItsCopy)
{
    ASSERT_TRUE(
        folder.write(u"UserSetting.ini"_qs,
                     "[AutoExportOptions]\nRecvFaxAutoSaveAs=1\nRecvFaxAutoSaveAsPath=/srv/in\n"
                     "RecvFaxAutoSaveAsType=1\nSendFaxSaveSubfolder=0\n"
                     "RecvFaxAutoPrint=1\nRecvFaxAutoPrintPrinterName=Hall\n"));
    app = AutoExportOptions::Read(Ini());
    EXPECT_TRUE(app.recv.autoSaveAs);
    EXPECT_EQ(app.recv.path, u"/srv/in"_qs);
    EXPECT_EQ(app.recv.type, 1);
    EXPECT_TRUE(app.recv.saveSubfolder); // missing: subfolders on
    EXPECT_FALSE(app.send.saveSubfolder);
    EXPECT_TRUE(app.recv.autoPrint);
    EXPECT_EQ(app.recv.printerName, u"Hall"_qs);
    EXPECT_FALSE(app.send.autoSaveAs);

    // The file changed behind the application's back: the dialog shows what the application
    // works with, without reading the file again.
    ASSERT_TRUE(folder.write(u"UserSetting.ini"_qs,
                             "[AutoExportOptions]\nRecvFaxAutoSaveAsPath=/elsewhere\n"
                             "SendFaxAutoSaveAs=1\nRecvFaxAutoPrintPrinterName=Other\n"));
    S s(Ini(), app, printers);
    s.Load();
    const AutoExportOptions &o = s.Options();
    EXPECT_TRUE(o.recv.autoSaveAs);
    EXPECT_EQ(o.recv.path, u"/srv/in"_qs);
    EXPECT_EQ(o.recv.type, 1);
    // The new file switches this on, so false proves that the older copy is in use.
    EXPECT_FALSE(o.send.autoSaveAs);
    // Telling as well: the new file lacks this key, and a missing key would read as true.
    EXPECT_FALSE(o.send.saveSubfolder);
    EXPECT_TRUE(o.recv.autoPrint);
    EXPECT_EQ(o.recv.printerName, u"Hall"_qs);
}

// A control is enabled when the switch above it is on. The subfolder kind sits two levels down and
// needs both the save switch and the subfolder switch.
TEST_F(AutoExportSettingsTest, SwitchesEnableTheirGroups)
{
    AutoExportOptions o;
    auto enabled = S::EnabledControls(o);
    for (const auto &[id, on] : enabled)
        EXPECT_FALSE(on) << id;

    o.recv.autoSaveAs = true;
    // Set explicitly, so that the subfolder box is enabled while the choice that depends on it
    // stays off.
    o.recv.saveSubfolder = false;
    o.send.autoPrint = true;
    enabled = S::EnabledControls(o);
    for (int id : {S::IDC_RECV_PATH,
                   S::IDC_RECV_BROWSE,
                   S::IDC_RECV_TYPE,
                   S::IDC_RECV_SUBFOLDER,
                   S::IDC_SEND_PRINTER})
        EXPECT_TRUE(enabled[id]) << id;
    for (int id :
         {S::IDC_RECV_SUBFOLDER_KIND, S::IDC_RECV_PRINTER, S::IDC_SEND_PATH, S::IDC_SEND_SUBFOLDER})
        EXPECT_FALSE(enabled[id]) << id;
    o.recv.saveSubfolder = true;
    EXPECT_TRUE(S::EnabledControls(o)[S::IDC_RECV_SUBFOLDER_KIND]);
}

// Tried once for received and once for sent faxes. The check must come before any writing, so a
// refusal leaves both the file and the caller's options as they were.
TEST_F(AutoExportSettingsTest, ApplyNeedsAPathForASaveSwitch)
{
    ASSERT_TRUE(folder.write(u"UserSetting.ini"_qs, "[AutoExportOptions]\nRecvFaxAutoSaveAs=0\n"));
    const QByteArray before = folder.read(u"UserSetting.ini"_qs);
    for (bool recv : {true, false}) {
        S s(Ini(), app, printers);
        s.Load();
        (recv ? s.Options().recv : s.Options().send).autoSaveAs = true;
        AutoExportOptions applied;
        // A marker value: it would be lost if Apply copied its options out before refusing.
        applied.recv.path = u"untouched"_qs;
        EXPECT_EQ(s.Apply(-1, -1, &applied), S::NeedPath);
        EXPECT_EQ(applied.recv.path, u"untouched"_qs);
        EXPECT_EQ(folder.read(u"UserSetting.ini"_qs), before);
    }
}

// Apply takes the list positions of the receive and send printers, in that order, then writes the
// keys and hands the result back through the last argument.
TEST_F(AutoExportSettingsTest, ApplyWritesEveryKey)
{
    printers.list = {{u"Office"_qs, u"HP LaserJet"_qs}, {u"Hall"_qs, u"Brother HL"_qs}};
    // Names from earlier settings that are not in the printer list, to show that -1 keeps them.
    app.send.printerName = u"Old"_qs;
    app.send.driverName = u"Old driver"_qs;
    S s(Ini(), app, printers);
    s.Load();
    EXPECT_EQ(s.PrinterIndex(u"Hall"_qs), 1);
    AutoExportOptions &o = s.Options();
    o.recv.autoSaveAs = true;
    o.recv.path = u"/srv/in"_qs;
    o.recv.type = 1;
    o.recv.subFolder = 2;
    o.recv.autoPrint = true;
    AutoExportOptions applied;
    // Position 1 is Hall with its driver Brother HL; -1 means that no send printer was chosen.
    ASSERT_EQ(s.Apply(1, -1, &applied), S::Applied);
    EXPECT_EQ(Key("RecvFaxAutoSaveAs"), u"1"_qs);
    EXPECT_EQ(Key("RecvFaxAutoSaveAsPath"), u"/srv/in"_qs);
    EXPECT_EQ(Key("RecvFaxAutoSaveAsType"), u"1"_qs);
    EXPECT_EQ(Key("RecvFaxAutoSaveAsSubFolder"), u"2"_qs);
    // Keys of a direction that is switched off are written too, here with the default 0.
    EXPECT_EQ(Key("SendFaxAutoSaveAsSubFolder"), u"0"_qs);
    EXPECT_EQ(Key("RecvFaxSaveSubfolder"), u"1"_qs);
    EXPECT_EQ(Key("RecvFaxAutoPrint"), u"1"_qs);
    EXPECT_EQ(Key("RecvFaxAutoPrintPrinterName"), u"Hall"_qs);
    EXPECT_EQ(Key("RecvFaxAutoPrintDriverName"), u"Brother HL"_qs);
    // No printer chosen: the names stay as they were.
    EXPECT_EQ(Key("SendFaxAutoPrintPrinterName"), u"Old"_qs);
    EXPECT_EQ(Key("SendFaxAutoPrintDriverName"), u"Old driver"_qs);
    EXPECT_EQ(applied.recv.printerName, u"Hall"_qs);
    EXPECT_EQ(applied.recv.subFolder, 2);
}

// A stored printer may be absent from the list. Its name must survive Apply, or saving the dialog
// with no printers found would wipe the user's choice.
TEST_F(AutoExportSettingsTest, NoPrintersKeepTheNames)
{
    app.recv.printerName = u"Gone"_qs;
    S s(Ini(), app, printers);
    s.Load();
    EXPECT_TRUE(s.Printers().empty());
    EXPECT_EQ(s.PrinterIndex(u"Gone"_qs), -1);
    AutoExportOptions applied;
    ASSERT_EQ(s.Apply(0, 0, &applied), S::Applied); // an index beyond the list selects nothing
    EXPECT_EQ(Key("RecvFaxAutoPrintPrinterName"), u"Gone"_qs);
}
