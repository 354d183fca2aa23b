// The viewer's frame (in this process) with the client program Dunmere and the fax-server
// simulator: a fax opened, a recipient typed with the autocomplete from the account's address
// book, Send hands the fax to the running client, which sends it and closes the viewer; reply
// and forward the same way; and a client that does not run is started with the frame's handle.

#include "viewer/frame/ui/AutoCompleteEdit.h"
#include "viewer/frame/ui/AutoCompleteList.h"
#include "viewer/frame/ui/MainFrame.h"
#include "viewer/frame/ui/RecipientBar.h"

#include "viewer/core/LintrelApp.h"

#include "../FrameFakes.h"
#include "client/session/LoginHistory.h"
#include "client/session/LoginThread.h"
#include "client/session/ui/LoginDlg.h"
#include "common/GlobalUserInfo.h"
#include "contacts/ContactList.h"
#include "platform/kernel/SharedBlock.h"
#include "platform/messages/Messages.h"
#include "platform/scan/FakeSourceManager.h"
#include "platform/settings/Registry.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/support/FaxSimProcess.h"
#include "tests/support/GuiTest.h"
#include "tests/support/TempFolder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using lintrel::CMainFrame;
using namespace FaxHeaderField;

namespace {

constexpr UINT WM_QUIT_CLIENT = WM_USER + 105;
// Generous: the client logs in, encrypts and uploads under the sanitizers on a busy machine.
constexpr int kWaitMs = 90000;

class FrameEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid() && m_home.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_runtime.path() + u"config"_qs));
        qputenv("ORVANE_HOME", QFile::encodeName(m_home.path()));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // A safety net only: every client of these tests is ended by its message below.
        qputenv("ORVANE_QUIT_AFTER_MS", "240000");
        TestApplication();
        // A folder of the user's own, both install folder and data folder: the build's tables
        // and templates, and the client to start.
        for (const char *name : {"strings", "Templates", "res", "sound"})
            ASSERT_TRUE(QFile::link(BuildBinFolder() + QLatin1String(name),
                                    m_home.path() + QLatin1String(name)));
        ASSERT_TRUE(QFile::link(ScriptedBinFolder() + u"Dunmere"_qs, m_home.file(u"Dunmere"_qs)));
        ASSERT_TRUE(LoadAppStrings(m_home.path(), u"Lintrel"_qs, 1033));
        // The client keeps its log where the file exists: a failed step shows what it did.
        QFile log(m_home.file(u"Dunmere.log"_qs));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));

        // The account on the server, remembered with the automatic login switched on.
        const QString stored = CLoginThread::MD5String4(u"secret"_qs);
        ASSERT_TRUE(m_sim.start({u"--account"_qs,
                                 u"alice:"_qs + stored + u":7:801"_qs,
                                 u"--upload-dir"_qs,
                                 m_runtime.path() + u"uploads"_qs}));
        CLoginHistory history;
        history.Remember(m_sim.address(), u"alice"_qs, stored, true);
        ASSERT_TRUE(history.Save(m_home.path() + u"login.dat"_qs));
        ASSERT_TRUE(
            RegWriteDword(RegistryHive::CurrentUser, CLoginDlg::SettingsKey(), u"AutoLogin", 1));

        // The account's address book.
        CContactList contacts;
        ASSERT_TRUE(contacts.Init(m_home.path() + u"FaxFiles/alice/Contacts.dat"_qs));
        CContactGroupList groups;
        contacts.GetGroupList(&groups);
        ASSERT_FALSE(groups.empty());
        for (const auto &[name, fax] : {std::pair{u"Bob Carr"_qs, u"5550150"_qs},
                                        std::pair{u"Hannah Lind"_qs, u"5550199"_qs}}) {
            auto item = std::make_unique<CContactItem>();
            item->sFormatName = name;
            item->sFaxNumW = fax;
            item->nGroupID = groups.at(0)->nID;
            ASSERT_TRUE(contacts.AddContact(item.get()));
            item.release(); // the list owns it now
        }
        contacts.DeInit();
    }

    void TearDown() override
    {
        // The client ends on its quit message; wait until it let go of the session.
        if (const HWND client = FindTopLevelWindow(IClientLink::ClientMarker))
            PostMessage(client, WM_QUIT_CLIENT, 0, 0);
        EXPECT_TRUE(ProcessEventsUntil(
            [] { return !SharedBlock::Exists(QString::fromLatin1(CGlobalUserInfo::BlockName)); },
            kWaitMs));
        if (m_client) {
            EXPECT_TRUE(m_client->waitForFinished(kWaitMs));
        }
    }

    void StartClient()
    {
        m_client = std::make_unique<QProcess>();
        m_client->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_client->start(ScriptedBinFolder() + u"Dunmere"_qs, QStringList());
        ASSERT_TRUE(WaitForLogin());
    }

    bool WaitForLogin()
    {
        return ProcessEventsUntil(
            [] {
                QByteArray record;
                return CGlobalUserInfo::Read(&record)
                       && CGlobalUserInfo::UserName(record) == u"alice"_qs
                       && FindTopLevelWindow(IClientLink::ClientMarker) != 0;
            },
            kWaitMs);
    }

    // A fax of one page; a received one carries its task, server and sender in the sidecar.
    QString WriteFax(const QString &name, DWORD task = 0, DWORD server = 0)
    {
        QImage page(1728, 1100, QImage::Format_Grayscale8);
        page.fill(Qt::white);
        FAX_HEADER h;
        CFaxSendParams::SetInt(&h, FaxQuality, 1);
        CFaxSendParams::SetInt(&h, DialTotal, 3);
        CFaxSendParams::SetInt(&h, TaskId, int(task));
        CFaxSendParams::SetInt(&h, ServerId, int(server));
        WriteUtf16Field(h.bytes + Sender, ShortText, u"Anna Berg");
        WriteUtf16Field(h.bytes + Cid, ShortText, u"5550101");
        const QString path = m_home.path() + name;
        return WriteFaxFile(path, page, h) ? path : QString();
    }

    std::unique_ptr<CMainFrame> Frame(int mode, const QString &path)
    {
        m_app = std::make_unique<CLintrelApp>(m_host, m_home.path(), m_home.path(), QString());
        m_app->m_nViewerMode = mode;
        auto frame = std::make_unique<CMainFrame>(*m_app, m_scanner.Loader());
        EXPECT_TRUE(frame->OpenDocument(path));
        return frame;
    }

    // Sends and waits until the client took the fax and closed the viewer.
    bool SendAndWaitForClose(CMainFrame &frame)
    {
        frame.Action(CViewerFrameController::ID_FAX_SEND)->trigger();
        return ProcessEventsUntil([&] { return !frame.isVisible(); }, kWaitMs);
    }

    // The server got a fax for the number: the header of an upload names it.
    bool Uploaded(const QString &number)
    {
        const QDir uploads(m_runtime.path() + u"uploads"_qs);
        return ProcessEventsUntil(
            [&] {
                for (const QString &name : uploads.entryList({u"*.hdr"_qs}, QDir::Files)) {
                    QFile file(uploads.filePath(name));
                    if (!file.open(QIODevice::ReadOnly))
                        continue;
                    const QByteArray header = file.read(FAX_HEADER_SIZE);
                    if (header.size() == qsizetype(FAX_HEADER_SIZE)
                        && ReadUtf16Field(reinterpret_cast<const unsigned char *>(header.data())
                                              + Phone,
                                          ShortText)
                               == number)
                        return true;
                }
                return false;
            },
            kWaitMs);
    }

    // What went wrong, as the server and the client saw it.
    std::string Logs()
    {
        QFile log(m_home.file(u"Dunmere.log"_qs));
        const QByteArray client = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        return m_sim.log().toStdString() + "\n--- the client's log:\n" + client.toStdString();
    }

    TempFolder m_runtime;
    TempFolder m_home;
    FaxSimProcess m_sim;
    NullLintrelHost m_host;
    CFakeSourceManager m_scanner;
    CMessageBoxSpy m_boxes;
    std::unique_ptr<CLintrelApp> m_app;
    std::unique_ptr<QProcess> m_client;
};

TEST_F(FrameEndToEnd, SendReplyAndForwardThroughTheRunningClient)
{
    StartClient();

    // A new fax to send: the recipient typed with the autocomplete.
    const QString draft = WriteFax(u"draft.tif"_qs);
    ASSERT_FALSE(draft.isEmpty());
    auto frame = Frame(VIEWER_MODE_SEND, draft);
    CAutoCompleteEdit *complete = frame->RecipientBarWidget()->AutoComplete();
    ASSERT_TRUE(ProcessEventsUntil([&] { return complete->Core().Candidates().size() == 2; }));
    QLineEdit *edit = frame->RecipientBarWidget()->Recipients()->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, u"carr"_qs);
    ASSERT_TRUE(complete->List()->isVisible());
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), u"Bob Carr <5550150>;"_qs);
    EXPECT_TRUE(SaveScreenshot(frame.get(), u"viewer_frame_send"_qs));
    ASSERT_TRUE(SendAndWaitForClose(*frame)) << Logs();
    EXPECT_TRUE(Uploaded(u"5550150"_qs)) << Logs();
    EXPECT_EQ(m_boxes.Count(), 0u);
    // The client took the file away: the draft is in its outbox now.
    EXPECT_FALSE(QFile::exists(frame->Document().GetPathName()));
    frame.reset();

    // A received fax replied to: its sender becomes the recipient.
    const QString received = WriteFax(u"received.tif"_qs, 11, 22);
    frame = Frame(VIEWER_MODE_VIEW, received);
    frame->Action(CViewerFrameController::ID_FAX_REPLY)->trigger();
    EXPECT_TRUE(frame->Controller().Replying());
    EXPECT_EQ(frame->RecipientBarWidget()->Recipients()->currentText(), u"Anna Berg <5550101>"_qs);
    // The fax is marked replied when the client took the reply, not before.
    EXPECT_FALSE(frame->Controller().ReplyAnnounced());
    ASSERT_TRUE(SendAndWaitForClose(*frame)) << Logs();
    EXPECT_TRUE(frame->Controller().ReplyAnnounced());
    EXPECT_TRUE(Uploaded(u"5550101"_qs)) << Logs();
    // The fax replied to is untouched.
    EXPECT_TRUE(QFile::exists(received));
    frame.reset();

    // Forwarded to a number typed by hand.
    frame = Frame(VIEWER_MODE_VIEW, received);
    frame->Action(CViewerFrameController::ID_FAX_FORWARD)->trigger();
    EXPECT_FALSE(frame->Controller().Replying());
    frame->RecipientBarWidget()->Recipients()->setEditText(u"5550177"_qs);
    ASSERT_TRUE(SendAndWaitForClose(*frame)) << Logs();
    EXPECT_TRUE(Uploaded(u"5550177"_qs)) << Logs();
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(FrameEndToEnd, AnAbsentClientIsStartedWithTheFramesHandle)
{
    ASSERT_EQ(FindTopLevelWindow(IClientLink::ClientMarker), 0);
    auto frame = Frame(VIEWER_MODE_SEND, WriteFax(u"draft.tif"_qs));
    frame->RecipientBarWidget()->Recipients()->setEditText(u"5550188"_qs);
    ASSERT_TRUE(SendAndWaitForClose(*frame)) << Logs();
    EXPECT_TRUE(Uploaded(u"5550188"_qs)) << Logs();
    EXPECT_EQ(m_boxes.Count(), 0u);
}

} // namespace
