/*
 * Checks CAdvParam, which edits one server file as text, and CSvrBackup, which copies ticked
 * groups of server files into a local folder and back. Both work on a temporary folder and on
 * CFakeTransfers, whose server map stands for the server's files and which records downloads and
 * uploads. SvrBackupTest derives from AdvParamTest to reuse the folder, message sink, transfers
 * and offline flag. A restore also asks the server to restart, over a connection made by the
 * fixture's factory.
 */
#include "AdminTestViews.h"
#include "FakeTransfers.h"
#include "SharedConnection.h"

#include "client/admin/AdvParam.h"
#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/SvrBackup.h"

#include <gtest/gtest.h>

namespace {

class EditorView : public CRecordingView<IAdvParamView>
{
public:
    void SetText(const QString &text) override { m_text = text; }
    QString GetText() const override { return m_text; }
    // The starting text marks an editor that nothing has written to, so a failed download can be
    // told from one that cleared it.
    QString m_text = u"as it was"_qs;
};

class OptionsView : public CRecordingView<ISvrBackupView>
{
public:
    bool IsTicked(Option option) const override { return m_ticked[option]; }
    bool m_ticked[OptionCount] = {};
};

// Gives the bytes of the text in the machine's own byte order, two per char16_t, without the
// terminator: "a=2" becomes 6 bytes.
QByteArray Utf16(const char16_t *text)
{
    return QByteArray(reinterpret_cast<const char *>(text),
                      qsizetype(std::char_traits<char16_t>::length(text) * 2));
}

class AdvParamTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadClientStrings(); }
    // Ends in a slash, so that a file name can be appended directly.
    QString Folder() const { return folder.path() + u"/"_qs; }

    // Must stay above logic, whose initializer already calls Folder() and so needs a constructed
    // folder.
    TempFolder folder;
    EditorView view;
    CScriptedMessageSink boxes;
    CFakeTransfers transfers;
    bool offline = false;
    // The lambda reads the flag when it is called, so a test can go offline after the dialog has
    // been built.
    CAdvParam logic{view, boxes, transfers, Folder(), [this] { return offline; }};
};

TEST_F(AdvParamTest, DownloadEditUploadRoundTrip)
{
    // The text has a line break and a character outside ASCII, to show that both come through the
    // conversion unchanged.
    transfers.server.insert(u"$STG_DIR$SvrAdvParam.cfg"_qs, Utf16(u"a=1\r\nb=\u00e9"));
    logic.OnRefresh();
    ASSERT_EQ(transfers.downloads.size(), 1u);
    EXPECT_TRUE(transfers.downloads[0].quiet);
    EXPECT_EQ(transfers.downloads[0].caption, u"Orvane"_qs);
    EXPECT_EQ(transfers.downloads[0].text, u"Synchronizing. Please wait ......"_qs);
    EXPECT_EQ(view.m_text, u"a=1\r\nb=\u00e9"_qs);

    view.m_text = u"a=2"_qs;
    logic.OnApply();
    EXPECT_EQ(folder.read(u"SvrAdvParam.cfg"_qs),
              Utf16(u"a=2")); // no byte-order mark, no terminator
    // The local copy must not be readable by the group or by others.
    EXPECT_EQ(QFile::permissions(folder.file(u"SvrAdvParam.cfg"_qs))
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    ASSERT_EQ(transfers.uploads.size(), 1u);
    EXPECT_EQ(transfers.uploads[0].serverName, u"$STG_DIR$SvrAdvParam.cfg"_qs);
    EXPECT_EQ(transfers.server.value(u"$STG_DIR$SvrAdvParam.cfg"_qs), Utf16(u"a=2"));
    EXPECT_EQ(boxes.Boxes().back().text, u"Synchronizing was successful."_qs);
    EXPECT_EQ(boxes.Boxes().back().flags, UINT(MB_OK));
}

TEST_F(AdvParamTest, FailuresLeaveTheEditorAndTheServerAlone)
{
    logic.OnRefresh(); // the server has no such file
    EXPECT_EQ(view.m_text, u"as it was"_qs);
    EXPECT_TRUE(boxes.Boxes().empty());

    // An empty editor still leads to an upload attempt, which is recorded in uploads, but nothing
    // is stored on the server.
    view.m_text.clear();
    logic.OnApply(); // the upload dialog refuses an empty file
    EXPECT_EQ(boxes.Boxes().back().text, u"Synchronize failed."_qs);
    EXPECT_EQ(boxes.Boxes().back().flags, UINT(MB_ICONWARNING));
    EXPECT_TRUE(transfers.server.isEmpty());

    offline = true;
    view.m_text = u"x=1"_qs;
    logic.OnApply();
    EXPECT_EQ(boxes.Boxes().back().text, u"This feature is unavailable in offline state."_qs);
    // The one upload is the refused empty file from before. Offline is checked ahead of both the
    // upload and the local write, so "x=1" is not found in the folder either.
    EXPECT_EQ(transfers.uploads.size(), 1u);
    EXPECT_EQ(folder.read(u"SvrAdvParam.cfg"_qs), QByteArray());
}

class SvrBackupTest : public AdvParamTest
{
protected:
    // Each call makes a new fake and keeps it in resets, so a test always sees the connection made
    // last. The dialog owns only the wrapper around it.
    CommandConnectionFactory Connect()
    {
        return [this](const QString &) {
            resets = std::make_shared<CFakeCommandConnection>();
            // Zero queues nothing, so the restart request finds no scripted answer and counts as
            // failed.
            if (resetCode)
                resets->QueueCode(resetCode);
            return std::unique_ptr<ICommandConnection>(std::make_unique<CSharedConnection>(resets));
        };
    }

    OptionsView options;
    intptr_t resetCode = -1;
    std::shared_ptr<CFakeCommandConnection> resets;
    AdminTimings Short()
    {
        AdminTimings t;
        t.syncWaitMs = 100;
        return t;
    }
    CSvrBackup
        backup{options, boxes, transfers, Connect(), Folder(), [this] { return offline; }, Short()};
};

TEST_F(SvrBackupTest, BackupTakesTheFirstAlternativeTheServerHas)
{
    backup.OnBackup(); // nothing ticked: nothing done
    EXPECT_TRUE(transfers.downloads.empty());
    EXPECT_TRUE(boxes.Boxes().empty());

    // This backup will find the db2 file instead. The old db3 has to go, or the folder would hold
    // two alternatives of the same database from different backups.
    ASSERT_TRUE(folder.write(u"SvrBackup/UserDB.db3"_qs, "stale")); // from an older backup
    transfers.server.insert(u"$STG_DIR$UserDB.db2"_qs, "users");
    // A file with the right name in the wrong place: the voice files are to be fetched from
    // VOICE\CHS, not from here.
    transfers.server.insert(u"$STG_DIR$WELCOME.wav"_qs, "bad path");
    for (const char16_t *voice :
         {u"WELCOME.wav", u"PLS_RECV.wav", u"TRY_AGAIN.wav", u"PLS_HANGUP.wav"})
        transfers.server.insert(u"$STG_DIR$VOICE\\CHS\\"_qs + QString::fromUtf16(voice), "RIFF");
    options.m_ticked[ISvrBackupView::UserDatabase] = true;
    options.m_ticked[ISvrBackupView::CustomVoice] = true;
    backup.OnBackup();
    // Six downloads: UserDB.db3, which the server lacks, UserDB.db2, which it has, and the four
    // voice files.
    ASSERT_EQ(transfers.downloads.size(), 6u);
    EXPECT_EQ(transfers.downloads[0].serverPath, u"$STG_DIR$UserDB.db3"_qs);
    EXPECT_EQ(transfers.downloads[1].serverPath, u"$STG_DIR$UserDB.db2"_qs);
    EXPECT_EQ(transfers.downloads[5].serverPath, u"$STG_DIR$VOICE\\CHS\\PLS_HANGUP.wav"_qs);
    EXPECT_EQ(folder.read(u"SvrBackup/UserDB.db2"_qs), QByteArray("users"));
    EXPECT_FALSE(QFile::exists(folder.file(u"SvrBackup/UserDB.db3"_qs)));
    EXPECT_EQ(boxes.Boxes().back().text, u"Backup success"_qs);
    EXPECT_EQ(QFile::permissions(folder.file(u"SvrBackup"_qs))
                  & (QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                     | QFileDevice::ExeOther),
              QFileDevice::Permissions());

    // Restored under the name it was backed up with, then the server restarts.
    transfers.server.clear();
    // OnRestore asks before it uploads, so the answer must be queued first.
    boxes.QueueAnswer(IDYES);
    backup.OnRestore();
    EXPECT_TRUE(transfers.server.contains(u"$STG_DIR$UserDB.db2"_qs));
    // The server was emptied above, so these five files, the database and four voice files, can
    // only come from the restore.
    EXPECT_EQ(transfers.server.size(), 5);
    EXPECT_EQ(transfers.uploads[0].message, u"Uploading UserDB.db2"_qs);
    // Only the factory sets resets, so a value here shows that a connection for the restart was
    // made.
    ASSERT_TRUE(resets);
    EXPECT_EQ(boxes.Boxes().back().text, u"Restored. The server will reboot now."_qs);
}

TEST_F(SvrBackupTest, BackupEndsOnAMissingFileOrACancel)
{
    options.m_ticked[ISvrBackupView::FaxOptions] = true;
    options.m_ticked[ISvrBackupView::AdvancedVariables] = true;
    backup.OnBackup();
    // The backup ends with the first group that cannot be had, so the file of the second ticked
    // group is not asked for.
    EXPECT_EQ(transfers.downloads.size(), 3u); // three alternatives, none there
    EXPECT_EQ(boxes.Boxes().back().text, u"Backup failed"_qs);
    EXPECT_EQ(boxes.Boxes().back().flags, UINT(MB_ICONWARNING));

    boxes.Clear();
    transfers.downloads.clear();
    transfers.server.insert(u"$STG_DIR$config.dat"_qs, "cfg");
    transfers.cancel << u"$STG_DIR$SvrAdvParam.cfg"_qs;
    backup.OnBackup();
    // Now config.dat is found as the third alternative, and the fourth download is
    // SvrAdvParam.cfg, which is cancelled. A cancel ends the backup without a box, unlike a
    // missing file.
    EXPECT_EQ(transfers.downloads.size(), 4u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SvrBackupTest, RestoreReportsFailuresAndTheRestart)
{
    options.m_ticked[ISvrBackupView::AdvancedVariables] = true;
    options.m_ticked[ISvrBackupView::NetworkSettings] = true; // no file in the backup
    ASSERT_TRUE(folder.write(u"SvrBackup/SvrAdvParam.cfg"_qs, "x"));
    boxes.QueueAnswer(IDNO);
    backup.OnRestore();
    EXPECT_TRUE(transfers.uploads.empty());

    const struct
    {
        bool uploadFails;
        // Both 65535 and -1 count as a restart under way. With 0 the factory queues no answer, and
        // the last box asks for a restart by hand.
        intptr_t reset;
        const char *last;
    } cases[] = {
        {false, 65535, "Restored. The server will reboot now."},
        {true, -1, "Some files were failed to restore . The server will reboot now."},
        {true,
         0,
         "The server failed to reboot automatically. Please power off/on the server to reboot."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.last);
        boxes.Clear();
        transfers.uploads.clear();
        transfers.failUpload.clear();
        if (c.uploadFails)
            transfers.failUpload << u"$STG_DIR$SvrAdvParam.cfg"_qs;
        // Set before OnRestore, because the factory reads it when the restore asks for its
        // connection.
        resetCode = c.reset;
        boxes.QueueAnswer(IDYES);
        backup.OnRestore();
        // Two groups are ticked but one upload is tried, since the backup folder holds no file for
        // the network settings.
        EXPECT_EQ(transfers.uploads.size(), 1u);
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes().back().text, QString::fromUtf8(c.last));
        // The restart is requested even when the upload failed. The list has one entry in each
        // case because each restore gets a new connection.
        EXPECT_EQ(resets->Requests(),
                  QStringList{
                      u"<ACTION>RESET_SYSTEM</ACTION><REASON>Restore server settings</REASON>"_qs});
        if (c.uploadFails && c.reset) {
            // Box 0 is the question answered with IDYES; the message for the failed file comes
            // next, ahead of the closing one.
            EXPECT_EQ(boxes.Boxes()[1].text, u"SvrAdvParam.cfg restore failed"_qs);
        }
    }
}

} // namespace
