/*
 * Checks how a fax record is opened, either in the external viewer or in the frame's own document.
 * For the viewer the opener first writes a sidecar file next to the fax and then starts the
 * program with the fax path and a switch for the mode; a fake launcher records the start and the
 * tests decode the sidecar bytes. For the frame it loads the file into the document and remembers
 * its path and remark. The last test sends menu commands through a real list controller, where the
 * selection and the open document decide what happens.
 */
#include "FaxFixtures.h"

#include "../view/FaxListFixture.h"
#include "client/app/doc/FaxDoc.h"
#include "client/app/doc/FaxOpener.h"
#include "client/app/doc/ViewerLauncher.h"
#include "client/app/view/FaxListIds.h"
#include "client/core/ClientContext.h"
#include "client/store/FaxRecord.h"
#include "platform/ui/MessageBoxSpy.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace FaxListIds;

namespace {

// Stands in for the process start: it records program and parameters, and a test sets result to
// false to play a failed start. The call is recorded in that case too.
struct FakeViewerLauncher : IViewerLauncher
{
    bool result = true;
    std::vector<std::pair<QString, QString>> calls;
    bool Launch(const QString &program, const QString &parameters) override
    {
        calls.emplace_back(program, parameters);
        return result;
    }
};

// Reads a 32-bit little-endian number, starting with the highest byte at offset + 3. The bytes 67
// 12 00 00 (hex) give 0x1267 = 4711, the task id used below.
uint32_t Word(const QByteArray &bytes, size_t offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(bytes[qsizetype(offset) + i]);
    return v;
}

// mid() stops at the end of the data, so a field that reaches past it comes out shorter and counts
// as not zero.
bool AllZero(const QByteArray &bytes, size_t offset, size_t size)
{
    return bytes.mid(qsizetype(offset), qsizetype(size)) == QByteArray(qsizetype(size), '\0');
}

// Reads UTF-16 up to the terminating zero, so the field must hold one; no length is passed.
QString Text(const QByteArray &bytes, size_t offset)
{
    const auto *p = reinterpret_cast<const char16_t *>(bytes.constData() + offset);
    return QString::fromUtf16(p);
}

// An outbox fax with everything that forward and reply clear.
CFaxRecord OutboxRecord()
{
    CFaxRecord r;
    r.m_Id = 7;
    r.m_TaskId = 4711;
    r.m_Status = FAX_STATUS_SUCCESS;
    r.m_Phone = u"5551234"_qs;
    r.m_Sender = u"alice"_qs;
    r.m_ContactName = u"Bob Smith"_qs;
    r.m_FileName = u"f.fax"_qs;
    r.m_DateTime = COleDateTime(2026, 3, 4, 5, 6, 7);
    r.m_DateTimePlan = COleDateTime(2026, 3, 5, 8, 0, 0);
    r.m_DateTimeStop = COleDateTime(2026, 3, 6, 8, 0, 0);
    r.m_TimeLimitStart = COleDateTime(2026, 3, 4, 9, 0, 0);
    r.m_TimeLimitEnd = COleDateTime(2026, 3, 4, 17, 0, 0);
    r.m_DisableSvrHeader = 1;
    r.m_DisableDialPrefix = 1;
    // Not zero, so that the 0 expected in the sidecar shows that the group is dropped in every
    // tested mode.
    r.m_TaskGroup = 99;
    r.m_Remark = u"note"_qs;
    return r;
}

// Shared parts of the opener tests. The install and data folders differ on purpose, so a path
// built from the wrong one fails the comparison.
class FaxOpenerTest : public ::testing::Test
{
protected:
    QString Prog() const { return m_folder.path(); }
    // The viewer is started from the install folder, the faxes lie in the data folder.
    const QString kInstall = u"/usr/lib/orvane/"_qs;

    TempFolder m_folder;
    CMessageBoxSpy m_boxes;
    FakeViewerLauncher m_launcher;
};

// Runs one record through each mode and compares the switch and the sidecar fields. Forward clears
// the dates, flags and phone; reply clears the same but keeps the phone number, since the answer
// goes there.
TEST_F(FaxOpenerTest, SidecarAndSwitchOfEachViewerMode)
{
    using namespace FaxHeaderField;
    struct Case
    {
        int mode;
        const char *switchText;
        bool cleared; // plan and limit dates, server header, dial prefix
        bool phoneKept;
    };
    // Modes 6 and 0 have no switch of their own and fall back to viewing.
    const Case cases[] = {
        {1, " /view", false, true},
        {2, " /fwd", true, false},
        {3, " /reply", true, true},
        {4, " /edit", false, true},
        {5, " /send", false, true},
        {8, " /transreport", false, true},
        {6, " /view", false, true},
        {0, " /view", false, true},
    };
    const CFaxRecord record = OutboxRecord();
    const QString fax = Prog() + u"FaxFiles/alice/Send/f.fax"_qs;
    // The folder has to exist for the sidecar to be written. The fax itself is not created, as
    // neither the sidecar nor the start depends on it.
    QDir().mkpath(Prog() + u"FaxFiles/alice/Send"_qs);
    // Opening in the viewer works without a document, hence nullptr.
    CFaxOpener opener(nullptr, m_launcher, Prog(), kInstall, u"alice"_qs);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // One launcher serves all cases, so old calls must go before the count is checked.
        m_launcher.calls.clear();
        ASSERT_TRUE(opener.OpenFaxInViewer(record, c.mode));
        ASSERT_EQ(m_launcher.calls.size(), 1u);
        EXPECT_EQ(m_launcher.calls[0].first, kInstall + u"Lintrel"_qs);
        EXPECT_EQ(m_launcher.calls[0].second, fax + QString::fromLatin1(c.switchText));

        const QByteArray side = ReadFile(fax + u".ffd"_qs);
        // Fixed size in each mode; the field offsets below index into these 1024 bytes.
        ASSERT_EQ(side.size(), 1024);
        EXPECT_EQ(Word(side, TaskGroup), 0u);
        EXPECT_EQ(Word(side, TaskId), 4711u);
        // The contact name takes the place of the record's sender, alice.
        EXPECT_EQ(Text(side, Sender), u"Bob Smith"_qs);
        EXPECT_EQ(Text(side, Remark), u"note"_qs);
        // The fax's own date survives in each mode, unlike the plan and limit dates that follow.
        EXPECT_FALSE(AllZero(side, DateTime, SystemTime));
        for (size_t date : {DateTimePlan, DateTimeStop, TimeLimitStart, TimeLimitEnd})
            EXPECT_EQ(AllZero(side, date, SystemTime), c.cleared) << date;
        EXPECT_EQ(Word(side, DisableSvrHeader), c.cleared ? 0u : 1u);
        EXPECT_EQ(Word(side, DisableDialPrefix), c.cleared ? 0u : 1u);
        EXPECT_EQ(Text(side, Phone), c.phoneKept ? u"5551234"_qs : QString());
    }
    EXPECT_EQ(m_boxes.Count(), 0u);

    // Without an address-book name SENDER stays the record's.
    CFaxRecord plain = record;
    plain.m_ContactName.clear();
    ASSERT_TRUE(opener.OpenFaxInViewer(plain, 1));
    EXPECT_EQ(Text(ReadFile(fax + u".ffd"_qs), Sender), u"alice"_qs);
}

// Fails at each of the two steps in turn. The first attempt stops at the sidecar, so the launcher
// is not reached; the second has the folder, writes the sidecar and fails at the start, which is
// the one reported to the user.
TEST_F(FaxOpenerTest, FailuresBeforeAndAtTheStart)
{
    CFaxOpener opener(nullptr, m_launcher, Prog(), kInstall, u"alice"_qs);
    // The fax folder is missing: no sidecar, no start, nothing said.
    EXPECT_FALSE(opener.OpenFaxInViewer(OutboxRecord(), 1));
    EXPECT_TRUE(m_launcher.calls.empty());
    EXPECT_EQ(m_boxes.Count(), 0u);

    QDir().mkpath(Prog() + u"FaxFiles/alice/Send"_qs);
    m_launcher.result = false;
    EXPECT_FALSE(opener.OpenFaxInViewer(OutboxRecord(), 2));
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text, u"Lintrel excute failed - "_qs + kInstall + u"Lintrel!"_qs);
    EXPECT_EQ(m_boxes.Calls()[0].caption, QString());
    // The sidecar stays rewritten.
    EXPECT_EQ(ReadFile(Prog() + u"FaxFiles/alice/Send/f.fax.ffd"_qs).size(), 1024);
}

// openFile is carried from call to call: it receives the path of the loaded fax, and a repeated
// call for the same fax does not load it again.
TEST_F(FaxOpenerTest, TheFrameLoadsEachFileOnce)
{
    ClientContext::Instance().SetCurrentUserName(u"alice"_qs);
    CFaxRecord record = OutboxRecord();
    const QString fax = Prog() + u"FaxFiles/alice/Send/f.fax"_qs;
    // Encrypted with the key of the user alice, so the page count below also shows that the
    // document decrypted the file.
    ASSERT_TRUE(
        WriteFile(fax,
                  Crypted(G4Tiff({FaxPage(1728, 100, 204, 196)}), GetFileCipherKey(u"alice"_qs))));
    CFaxDoc doc(Prog());
    int loads = 0;
    // Counts every update the document announces, so a count still at 1 means that nothing was
    // reloaded or cleared.
    doc.SetUpdateHandler([&](int) { ++loads; });
    CFaxOpener opener(&doc, m_launcher, Prog(), kInstall, u"alice"_qs);
    QString openFile;
    opener.OpenFaxInFrame(record, openFile);
    EXPECT_EQ(openFile, fax);
    EXPECT_EQ(doc.GetPageCount(), 1);
    EXPECT_EQ(opener.OpenRemark(), u"note"_qs);
    EXPECT_EQ(loads, 1);
    opener.OpenFaxInFrame(record, openFile);
    EXPECT_EQ(loads, 1);

    // A record without a file keeps what the pane shows.
    CFaxRecord none = record;
    none.m_FileName.clear();
    opener.OpenFaxInFrame(none, openFile);
    EXPECT_EQ(openFile, fax);
    EXPECT_EQ(doc.GetPageCount(), 1);
    EXPECT_EQ(loads, 1);
}

class FaxOpenerCommandTest : public FaxListFixture, public ::testing::Test
{};

// The return value says whether the command belongs to the opener, not whether anything was
// started: Edit without an open fax is taken yet has no effect, while Delete is left to others.
TEST_F(FaxOpenerCommandTest, EditForwardAndTransmissionReportNeedTheirSelection)
{
    FaxRow sent;
    sent.status = 2;
    sent.phone = u"5551234"_qs;
    sent.receiver = QString();
    sent.sender = u"alice"_qs;
    // Two rows with the same contents, so that one or both can be selected.
    const int first = Add(sent);
    const int second = Add(sent);
    CFaxListController &lists = Open();
    QDir().mkpath(ProgramFolder() + u"FaxFiles/alice/Send"_qs);

    CFaxDoc doc(ProgramFolder());
    FakeViewerLauncher viewer;
    CFaxOpener opener(&doc, viewer, ProgramFolder(), InstallFolder(), u"alice"_qs);
    lists.OnCommand(ID_MY_OUTBOX);
    ASSERT_EQ(lists.CurrentListId(), IDC_LIST_SEND);
    Select(IDC_LIST_SEND, {RowOf(IDC_LIST_SEND, first)});

    // Nothing open in the pane: Edit and Forward do nothing (but are taken).
    EXPECT_TRUE(opener.OnCommand(ID_EDIT, lists));
    EXPECT_TRUE(opener.OnCommand(ID_FORWARD, lists));
    EXPECT_TRUE(viewer.calls.empty());
    EXPECT_FALSE(opener.OnCommand(ID_DELETE, lists));

    // The report needs no fax in the pane, just one selected row in the outbox.
    EXPECT_TRUE(opener.OnCommand(ID_TRANSMISSION_REPORT, lists));
    ASSERT_EQ(viewer.calls.size(), 1u);
    EXPECT_TRUE(viewer.calls[0].second.endsWith(u" /transreport"_qs));

    Select(IDC_LIST_SEND, {RowOf(IDC_LIST_SEND, first), RowOf(IDC_LIST_SEND, second)});
    opener.OnCommand(ID_TRANSMISSION_REPORT, lists);
    // With two rows selected no report is started, so the count stays at 1.
    EXPECT_EQ(viewer.calls.size(), 1u);

    // With a fax in the pane.
    const QString shown = ProgramFolder() + u"shown.tif"_qs;
    ASSERT_TRUE(WriteFile(shown, G4Tiff({FaxPage(1728, 100, 204, 196)})));
    // This file is not the selected fax. The viewer calls below still end in f.fax, so an open
    // document allows the commands while the selection names the fax.
    ASSERT_TRUE(doc.OnOpenDocument(shown));
    Select(IDC_LIST_SEND, {RowOf(IDC_LIST_SEND, second)});
    opener.OnCommand(ID_EDIT, lists);
    opener.OnCommand(ID_FORWARD, lists);
    ASSERT_EQ(viewer.calls.size(), 3u);
    EXPECT_TRUE(viewer.calls[1].second.endsWith(u"f.fax /edit"_qs));
    EXPECT_TRUE(viewer.calls[2].second.endsWith(u"f.fax /fwd"_qs));

    // Transmission report from another list: nothing.
    lists.OnCommand(ID_MY_INBOX);
    opener.OnCommand(ID_TRANSMISSION_REPORT, lists);
    EXPECT_EQ(viewer.calls.size(), 3u);
}

} // namespace
