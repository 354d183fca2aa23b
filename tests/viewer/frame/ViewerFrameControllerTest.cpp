/*
 * Drives the viewer's frame controller through fakes for the window, the client link and the
 * document. The viewer mode in the app object is shared state: it decides which bars show and
 * which commands work, and a reply or forward changes it. OnSend moves the bar's parameters into
 * the document, saves it, puts its path in a block keyed by the window handle, and then notifies
 * or starts the client. A reply is announced only when the close message follows a send that was
 * not refused.
 */
#include "viewer/frame/ViewerFrameController.h"

#include "viewer/core/LintrelApp.h"
#include "viewer/core/PrintMergeList.h"

#include "common/GlobalUserInfo.h"
#include "common/HandOverBlock.h"
#include "platform/kernel/SharedBlock.h"
#include "platform/messages/Messages.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/MessageBoxSpy.h"
#include "platform/ui/StringTable.h"
#include "tests/platform/PrivateRuntimeFolder.h"
#include "tests/support/TempFolder.h"

#include "FrameFakes.h"

#include <gtest/gtest.h>

using lintrel::IMainFrameUi;
using namespace FaxHeaderField;
using C = CViewerFrameController;

namespace {

class ViewerFrameControllerTest : public PrivateRuntimeFolder
{
protected:
    void SetUp() override
    {
        PrivateRuntimeFolder::SetUp();
        LoadAppStrings(BuildBinFolder(), QStringLiteral("Lintrel"), 1033);
        m_app = std::make_unique<CLintrelApp>(m_host, BuildBinFolder(), m_home.path(), QString());
        m_frame = std::make_unique<C>(*m_app, m_ui, m_link, nullptr);
        m_frame->SetDocument(&m_doc);
    }

    // Sets up a received fax on display. Task and server ids identify it in reply announcements,
    // and the sender's name and number become the reply's recipient, "Anna <555>". Call it again
    // before each new reply or forward, because both leave the mode at send.
    void ViewFax(DWORD task, DWORD server, const QString &box = QString())
    {
        m_app->m_nViewerMode = VIEWER_MODE_VIEW;
        m_doc.m_viewed.m_dwTaskId = task;
        m_doc.m_viewed.m_dwServerId = server;
        m_doc.m_viewed.m_strBox = box;
        m_doc.m_viewed.m_strSenderName = u"Anna"_qs;
        m_doc.m_viewed.m_strSenderNumber = u"555"_qs;
    }

    // Reads the shared list of windows. It opens only an existing block, so the check does not
    // create one, and a missing block counts as an empty list.
    static std::vector<HWND> Listed()
    {
        SharedBlock block;
        if (!block.Open(CPrintMergeList::BlockName(), 2200, SharedBlock::OpenExisting))
            return {};
        return CPrintMergeList::Entries(CPrintMergeList::ReadText(block.Data(), block.Size()));
    }

    TempFolder m_home;
    NullLintrelHost m_host;
    std::unique_ptr<CLintrelApp> m_app;
    FakeFrameUi m_ui;
    FakeClientLink m_link;
    FakeDocument m_doc;
    CMessageBoxSpy m_boxes;
    std::unique_ptr<C> m_frame;
};

TEST_F(ViewerFrameControllerTest, SetModeShowsTheBarsOfTheMode)
{
    using Ui = IMainFrameUi;
    for (int mode = 0; mode <= 8; ++mode) {
        // A new window fake for each mode, so the bars seen as shown or touched come from this
        // round alone.
        FakeFrameUi ui;
        C frame(*m_app, ui, m_link, nullptr);
        frame.SetDocument(&m_doc);
        m_app->m_nViewerMode = mode;
        frame.SetMode(u"Bob <7>"_qs);
        SCOPED_TRACE(mode);
        // The draft modes are numbered without a gap from forward to send; the range test depends
        // on that order.
        const bool draft = mode >= VIEWER_MODE_FORWARD && mode <= VIEWER_MODE_SEND;
        if (mode == VIEWER_MODE_VIEW) {
            EXPECT_TRUE(ui.Shown(Ui::InfoBar));
            EXPECT_FALSE(ui.Shown(Ui::RecipientBar));
        } else if (draft) {
            EXPECT_TRUE(ui.Shown(Ui::RecipientBar));
            EXPECT_FALSE(ui.Shown(Ui::InfoBar));
        } else if (mode == VIEWER_MODE_TRANSREPORT) {
            EXPECT_FALSE(ui.Shown(Ui::InfoBar) || ui.Shown(Ui::RecipientBar));
            // Touched and not shown: bars 0 to 3 must be hidden by an explicit call, not just left
            // as they were.
            for (int bar = 0; bar < 4; ++bar)
                EXPECT_TRUE(ui.Touched(bar) && !ui.Shown(bar));
            EXPECT_TRUE(ui.Shown(4));
        } else {
            EXPECT_TRUE(ui.m_shown.empty()); // 0, 6, 7: as created
        }
        const auto listed = Listed();
        // A draft window is listed exactly once, other modes not at all.
        EXPECT_EQ(std::count(listed.begin(), listed.end(), ui.m_hwnd) == 1, draft);
        // Both bars get the text.
        EXPECT_EQ(frame.RecipientBar().m_strRecipients, u"Bob <7>"_qs);
        EXPECT_EQ(frame.InfoBar().m_strTo, u"Bob <7>"_qs);
        EXPECT_TRUE(ui.m_log.contains(u"refresh info"_qs));
        // Closing must take the window off the list. The list is shared by all rounds, so an entry
        // left behind would upset the next count.
        frame.OnClose();
        EXPECT_TRUE(Listed().empty());
    }
    // The list work must not leave the mutex held.
    EXPECT_FALSE(m_app->HoldsPrintMutex());
}

TEST_F(ViewerFrameControllerTest, CommandEnabling)
{
    struct Case
    {
        int mode;
        int pages;
        bool reply, send, edit;
    };
    // Reply and forward go with the view mode, even with no pages. Sending needs a page and a mode
    // in which a fax is being made; a transmission report can be edited but not sent.
    const Case cases[] = {
        {VIEWER_MODE_VIEW, 1, true, false, false},
        {VIEWER_MODE_VIEW, 0, true, false, false},
        {VIEWER_MODE_SEND, 1, false, true, true},
        {VIEWER_MODE_SEND, 0, false, false, false},
        {VIEWER_MODE_NEW, 2, false, true, true},
        {VIEWER_MODE_TRANSREPORT, 1, false, false, true},
        {VIEWER_MODE_SCAN, 1, false, true, true},
    };
    for (const Case &c : cases) {
        m_app->m_nViewerMode = c.mode;
        m_doc.m_pages = c.pages;
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(m_frame->IsCommandEnabled(C::ID_FAX_REPLY), c.reply);
        EXPECT_EQ(m_frame->IsCommandEnabled(C::ID_FAX_FORWARD), c.reply);
        EXPECT_EQ(m_frame->IsCommandEnabled(C::ID_FAX_SEND), c.send);
        for (UINT id : {C::ID_PAGE_MOVEUP,
                        C::ID_PAGE_MOVEDOWN,
                        C::ID_INSERT_SIGN,
                        C::ID_INSERT_TEXT,
                        C::ID_INSERT_DATETIME})
            EXPECT_EQ(m_frame->IsCommandEnabled(id), c.edit) << id;
        // Scanning and scheduling stay enabled in each row, whatever the mode or page count.
        EXPECT_TRUE(m_frame->IsCommandEnabled(C::ID_PAGE_SCAN));
        EXPECT_TRUE(m_frame->IsCommandEnabled(C::ID_FAX_SCHEDULE));
    }
}

TEST_F(ViewerFrameControllerTest, SendWithoutANumberHandsNothingOver)
{
    m_app->m_nViewerMode = VIEWER_MODE_SEND;
    m_link.m_client = 0x777;
    // The stray character counts as blank here too, as it does when picked recipients are merged.
    for (const QString &blank : {QString(), u"   "_qs, u" "_qs + QChar(0x00A1) + u" "_qs}) {
        m_frame->RecipientBar().m_strRecipients = blank;
        m_frame->OnSend();
    }
    EXPECT_EQ(m_boxes.Count(), 3u);
    EXPECT_EQ(m_boxes.Calls().at(0).text, u"Please enter recipient's number."_qs);
    EXPECT_EQ(m_boxes.Calls().at(0).caption, u"Orvane Message"_qs);
    EXPECT_TRUE(m_link.m_posts.empty());
    EXPECT_TRUE(m_link.m_starts.isEmpty());
    EXPECT_FALSE(m_doc.m_log.contains(u"save"_qs));
    // No path was left under this window's handle, so the client would find nothing to pick up.
    EXPECT_EQ(CHandOverBlock::Load(int(m_ui.m_hwnd)), QString());
    EXPECT_FALSE(m_ui.m_log.contains(u"minimise"_qs));
}

TEST_F(ViewerFrameControllerTest, SendHandsTheFaxToTheRunningClient)
{
    m_app->m_nViewerMode = VIEWER_MODE_SEND;
    m_link.m_client = 0x777;
    m_frame->RecipientBar().m_strRecipients = u"Bob <7>;"_qs;
    m_frame->RecipientBar().m_strRemark = u"urgent"_qs;
    // With a dial total of 0 the bar would hand out no recipients and the document would get an
    // empty note.
    CFaxSendParams::SetInt(&m_frame->RecipientBar().m_header, DialTotal, 3);
    m_frame->OnSend();

    EXPECT_EQ(m_boxes.Count(), 0u);
    EXPECT_EQ(m_doc.m_log, QStringList{u"save"_qs});
    // The bar's parameters went into the document before it was saved.
    EXPECT_EQ(m_doc.m_params.m_strNote, u"Bob <7>;"_qs);
    EXPECT_EQ(ReadUtf16Field(m_doc.m_params.m_header.bytes + Remark, RemarkText), u"urgent"_qs);
    // The path waits under the window handle, and the message carries that same handle in lParam,
    // which ties the two together.
    EXPECT_EQ(CHandOverBlock::Load(int(m_ui.m_hwnd)), m_doc.m_path);
    ASSERT_EQ(m_link.m_posts.size(), 1u);
    EXPECT_EQ(m_link.m_posts[0].window, 0x777);
    EXPECT_EQ(m_link.m_posts[0].message, CLintrelApp::WM_VIEWER_SEND_FAX);
    EXPECT_EQ(m_link.m_posts[0].wParam, 0u);
    EXPECT_EQ(m_link.m_posts[0].lParam, LPARAM(m_ui.m_hwnd));
    EXPECT_TRUE(m_link.m_starts.isEmpty());
    // The window is minimised last, after the client has been told, and it stays open until a
    // close message arrives.
    EXPECT_EQ(m_ui.m_log.back(), u"minimise"_qs);
}

TEST_F(ViewerFrameControllerTest, SendStartsAnAbsentClientWithTheHandle)
{
    // No client window is set, so OnSend has to start the client. It passes the window handle
    // along, and the path is already in the block under it.
    m_app->m_nViewerMode = VIEWER_MODE_SEND;
    m_frame->RecipientBar().m_strRecipients = u"123"_qs;
    CFaxSendParams::SetInt(&m_frame->RecipientBar().m_header, DialTotal, 3);
    m_frame->OnSend();
    EXPECT_EQ(m_link.m_starts, QStringList{QStringLiteral("%1 5").arg(m_ui.m_hwnd)});
    EXPECT_EQ(CHandOverBlock::Load(int(m_ui.m_hwnd)), m_doc.m_path);
    EXPECT_EQ(m_boxes.Count(), 0u);

    // The second send fails at the start of the client, and this failure is the first one the user
    // sees a box for.
    m_link.m_startOk = false;
    m_frame->OnSend();
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text, u"Dunmere launch failed!"_qs);
    EXPECT_EQ(m_boxes.Calls()[0].caption, QString());
}

TEST_F(ViewerFrameControllerTest, SendStopsWhenTheSaveOrTheBlockFails)
{
    m_app->m_nViewerMode = VIEWER_MODE_SEND;
    m_link.m_client = 0x777;
    m_frame->RecipientBar().m_strRecipients = u"123"_qs;
    CFaxSendParams::SetInt(&m_frame->RecipientBar().m_header, DialTotal, 3);
    // A failed save ends the send before the client is told, and the frame adds no message box of
    // its own.
    m_doc.m_saveOk = false;
    m_frame->OnSend();
    EXPECT_TRUE(m_link.m_posts.empty());
    EXPECT_EQ(m_boxes.Count(), 0u);

    // A path the block cannot take: the user learns of it, the client is not told, and the
    // frame stays up.
    m_doc.m_saveOk = true;
    // 305 characters in all, more than the block accepts, so the save succeeds and the hand-over
    // is the step that fails.
    m_doc.m_path = u"/"_qs + QString(300, u'a') + u".tif"_qs;
    m_frame->OnSend();
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text, LoadString(C::IDS_HANDOVER_FAILED));
    EXPECT_TRUE(m_link.m_posts.empty());
    EXPECT_TRUE(m_link.m_starts.isEmpty());
    EXPECT_FALSE(m_ui.m_log.contains(u"minimise"_qs));
}

TEST_F(ViewerFrameControllerTest, AReplyIsAnnouncedOnceTheClientTookIt)
{
    struct Case
    {
        HWND client;
        DWORD task, server;
        bool announced;
    };
    // A reply made while no client runs is announced to the client started for it.
    const Case cases[]
        = {{0x777, 11, 22, true}, {0, 11, 22, true}, {0x777, 0, 22, false}, {0x777, 11, 0, false}};
    for (const Case &c : cases) {
        FakeClientLink link;
        link.m_client = c.client;
        FakeFrameUi ui;
        C frame(*m_app, ui, link, nullptr);
        frame.SetDocument(&m_doc);
        // Sets the view mode again, since the round before left it at send and OnReply would do
        // nothing.
        ViewFax(c.task, c.server);
        frame.OnReply();
        SCOPED_TRACE(testing::Message() << c.client << " " << c.task << " " << c.server);
        // Opening the reply tells nobody: the fax is not replied to yet.
        EXPECT_EQ(link.Count(CLintrelApp::WM_VIEWER_REPLY_FAX), 0u);
        // Either way the fax becomes a reply to its sender.
        EXPECT_EQ(m_app->m_nViewerMode, VIEWER_MODE_SEND);
        EXPECT_EQ(frame.RecipientBar().m_strRecipients, u"Anna <555>"_qs);
        EXPECT_TRUE(ui.Shown(IMainFrameUi::RecipientBar));
        EXPECT_FALSE(ui.Shown(IMainFrameUi::InfoBar));
        EXPECT_EQ(m_doc.m_log.back(), u"save temp"_qs);
        // Now a draft to send: no second reply or forward.
        EXPECT_FALSE(frame.IsCommandEnabled(C::ID_FAX_REPLY));
        EXPECT_TRUE(frame.IsCommandEnabled(C::ID_FAX_SEND));
        link.m_posts.clear();
        // The mode is now send, so both calls fall through without effect, even though they bypass
        // the disabled commands.
        frame.OnReply();
        frame.OnForward();
        EXPECT_TRUE(link.m_posts.empty());

        // Handed over, then closed by the client that took it: the fax replied to is marked.
        CFaxSendParams::SetInt(&frame.RecipientBar().m_header, DialTotal, 3);
        frame.OnSend();
        EXPECT_EQ(link.Count(CLintrelApp::WM_VIEWER_REPLY_FAX), 0u);
        // A client that started for the fax (none ran at the send) is told as well.
        link.m_client = 0x777;
        link.m_posts.clear();
        // The close message from the client is the sign that it took the fax, so the announcement
        // is made here and not in OnSend.
        frame.OnCloseMessage();
        EXPECT_EQ(frame.ReplyAnnounced(), c.announced);
        // The client window is looked up at closing time: in the second row none ran at the send,
        // yet the one present now gets the message.
        ASSERT_EQ(link.Count(CLintrelApp::WM_VIEWER_REPLY_FAX), c.announced ? 1u : 0u);
        if (c.announced) {
            EXPECT_EQ(link.m_posts[0].window, 0x777);
            // The task id travels in wParam and the server id in lParam.
            EXPECT_EQ(link.m_posts[0].wParam, 11u);
            EXPECT_EQ(link.m_posts[0].lParam, 22);
        }
        // Once.
        link.m_posts.clear();
        // A second close message must not mark the fax again.
        frame.OnCloseMessage();
        EXPECT_TRUE(link.m_posts.empty());
    }
}

TEST_F(ViewerFrameControllerTest, AReplyNotTakenMarksNothing)
{
    m_link.m_client = 0x777;
    ViewFax(11, 22);
    // Opened but not sent, so the close that follows counts as the user giving up.
    m_frame->OnReply();
    // Closed by the user before any send.
    m_frame->OnCloseMessage();
    EXPECT_TRUE(m_link.m_posts.empty());

    // The client refused the number: the reply is the user's again, and a close is not a send.
    CFaxSendParams::SetInt(&m_frame->RecipientBar().m_header, DialTotal, 3);
    m_frame->OnSend();
    m_boxes.QueueAnswer(IDOK);
    // Undoes the sent state that OnSend set; without that, the next close message would announce a
    // reply that never went out.
    m_frame->OnInvalidFaxNumber();
    // Drops the post made by the send, so that only an announcement could fill the list again.
    m_link.m_posts.clear();
    m_frame->OnCloseMessage();
    EXPECT_TRUE(m_link.m_posts.empty());

    // A forward is no reply.
    C forward(*m_app, m_ui, m_link, nullptr);
    forward.SetDocument(&m_doc);
    // The reply above left the mode at send, so the received fax has to be put on display again
    // before it can be forwarded.
    ViewFax(11, 22);
    forward.OnForward();
    // A forward starts with no recipients, and OnSend would stop at the question for a number.
    forward.RecipientBar().m_strRecipients = u"5550177"_qs;
    CFaxSendParams::SetInt(&forward.RecipientBar().m_header, DialTotal, 3);
    forward.OnSend();
    m_link.m_posts.clear();
    forward.OnCloseMessage();
    EXPECT_TRUE(m_link.m_posts.empty());
}

TEST_F(ViewerFrameControllerTest, AReplyTheClientOpenedIsAnnouncedWhenSent)
{
    m_link.m_client = 0x777;
    ViewFax(11, 22);
    m_app->m_nViewerMode = VIEWER_MODE_REPLY;
    // Here the viewer is opened in reply mode, so SetMode must note the fax being replied to,
    // since OnReply is not called at all.
    m_frame->SetMode(QString());
    EXPECT_TRUE(m_frame->Replying());
    m_frame->RecipientBar().m_strRecipients = u"5550101"_qs;
    CFaxSendParams::SetInt(&m_frame->RecipientBar().m_header, DialTotal, 3);
    m_frame->OnSend();
    // Leaves out the send's own message, so the first post afterwards is the announcement.
    m_link.m_posts.clear();
    m_frame->OnCloseMessage();
    ASSERT_EQ(m_link.Count(CLintrelApp::WM_VIEWER_REPLY_FAX), 1u);
    EXPECT_EQ(m_link.m_posts[0].wParam, 11u);
    EXPECT_EQ(m_link.m_posts[0].lParam, 22);
}

TEST_F(ViewerFrameControllerTest, ReplyToASharedBoxFaxNamesTheAccount)
{
    m_link.m_client = 0x777;
    CGlobalUserInfo client;
    // Puts an account name on record for the frame to find when it words the remark.
    ASSERT_TRUE(client.Save(CGlobalUserInfo::MakeRecord(u"alice"_qs)));
    ViewFax(11, 22, u"public"_qs);
    m_frame->RecipientBar().m_strRemark = u"thanks"_qs;
    m_frame->OnReply();
    // The fax lies in a box that is not the user's own, so the account is added to the remark,
    // after a space and behind the text already there.
    EXPECT_EQ(m_frame->RecipientBar().m_strRemark, u"thanks alice Replied"_qs);

    // A private fax gets no remark.
    C other(*m_app, m_ui, m_link, nullptr);
    other.SetDocument(&m_doc);
    // The box has the same name as the account, so the fax counts as private.
    ViewFax(11, 22, u"alice"_qs);
    other.OnReply();
    EXPECT_EQ(other.RecipientBar().m_strRemark, QString());
}

TEST_F(ViewerFrameControllerTest, ForwardEmptiesTheRecipients)
{
    ViewFax(11, 22);
    // Old recipients must go, or the forwarded fax would be sent to them.
    m_frame->RecipientBar().m_strRecipients = u"old"_qs;
    m_frame->OnForward();
    EXPECT_EQ(m_frame->RecipientBar().m_strRecipients, QString());
    EXPECT_EQ(m_app->m_nViewerMode, VIEWER_MODE_SEND);
    EXPECT_EQ(m_doc.m_log, QStringList{u"save temp"_qs});
    // Opening a forward tells the client nothing.
    EXPECT_TRUE(m_link.m_posts.empty());
}

TEST_F(ViewerFrameControllerTest, GotReplyBroadcast)
{
    // Registering the same string gives the same message number across the session, so the text
    // must match the frame's letter for letter.
    const UINT gotReply = RegisterWindowMessage(u"ORVANE_VIEWER_GOT_REPLY_FAX"_qs);
    ViewFax(11, 22);
    MSG msg(m_ui.m_hwnd, gotReply, 11, 22);
    // Starts at a value the frame does not return, so the 0 below must have been written by the
    // handler.
    LRESULT result = -1;
    // Not a viewer making a reply to the fax: not its business.
    ASSERT_TRUE(m_frame->HandleMessage(msg, &result));
    EXPECT_EQ(result, 0);

    m_link.m_client = 0x777;
    m_frame->OnReply();
    m_link.m_posts.clear();
    // The task matches but the server is 23 and not 22, so this is another fax: no question,
    // though the message is answered with 1.
    EXPECT_EQ(m_frame->OnGotReplyFax(11, 23), 1);
    EXPECT_EQ(m_boxes.Count(), 0u);

    m_boxes.QueueAnswer(IDNO);
    // Same fax, answered with No: the window is restored so the user sees the question, and it
    // stays open.
    EXPECT_EQ(m_frame->OnGotReplyFax(11, 22), 1);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text,
              u"Another user is accessing this fax. Do you want to close it?"_qs);
    EXPECT_EQ(m_boxes.Calls()[0].flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(m_link.m_posts.empty());
    EXPECT_TRUE(m_ui.m_log.contains(u"restore"_qs));

    m_boxes.QueueAnswer(IDYES);
    m_frame->OnGotReplyFax(11, 22);
    ASSERT_EQ(m_link.m_posts.size(), 1u);
    // After Yes the window closes by a message posted to itself, not by a direct call.
    EXPECT_EQ(m_link.m_posts[0].window, m_ui.m_hwnd);
    EXPECT_EQ(m_link.m_posts[0].message, WM_CLOSE);
}

TEST_F(ViewerFrameControllerTest, ClientMessages)
{
    LRESULT result = 0;
    // The action is stored by name until the client is ready. This is the name the recipient bar
    // leaves when it starts a client.
    m_app->m_strPendingClientAction = u"OnButtonContacts"_qs;
    MSG ready(m_ui.m_hwnd, CLintrelApp::WM_CLIENT_READY, 0, 0);
    ASSERT_TRUE(m_frame->HandleMessage(ready, &result));
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(m_ui.m_log.contains(u"contacts"_qs));
    EXPECT_EQ(m_app->m_strPendingClientAction, QString());

    m_app->m_strPendingClientAction = u"OnAddSign"_qs;
    m_frame->HandleMessage(ready, &result);
    EXPECT_EQ(m_doc.m_log, QStringList{u"sign"_qs});
    // The pending action was cleared when it ran, so a second ready message adds nothing to the
    // log.
    m_frame->HandleMessage(ready, &result);
    EXPECT_EQ(m_doc.m_log.size(), 1);

    MSG invalid(m_ui.m_hwnd, C::WM_INVALID_FAX_NUMBER, 0, 0);
    // Empties the log so that the restore can be checked as its sole entry.
    m_ui.m_log.clear();
    ASSERT_TRUE(m_frame->HandleMessage(invalid, &result));
    // The window was minimised by the send and must come back before the user can retype the
    // number.
    EXPECT_EQ(m_ui.m_log, QStringList{u"restore"_qs});
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Calls()[0].text, u"The fax number is invalid. Please retype."_qs);

    MSG front(m_ui.m_hwnd, C::WM_BRING_TO_FRONT, 0, 0);
    m_frame->HandleMessage(front, &result);
    EXPECT_EQ(m_ui.m_log.back(), u"front"_qs);
}

TEST_F(ViewerFrameControllerTest, ScanModeShowsTheRecipientsAndStartsScanning)
{
    m_app->m_nViewerMode = VIEWER_MODE_SCAN;
    m_frame->OnCreate();
    EXPECT_TRUE(m_ui.Shown(IMainFrameUi::RecipientBar));
    // Scanning is posted as a command and not run inside OnCreate, so it begins only when the
    // message loop gets to it.
    ASSERT_EQ(m_link.m_posts.size(), 1u);
    EXPECT_EQ(m_link.m_posts[0].message, WM_COMMAND);
    EXPECT_EQ(m_link.m_posts[0].wParam, C::ID_PAGE_SCAN);

    FakeFrameUi ui;
    FakeClientLink link;
    m_app->m_nViewerMode = VIEWER_MODE_VIEW;
    C view(*m_app, ui, link, nullptr);
    // In view mode OnCreate leaves the bars alone and posts nothing.
    view.OnCreate();
    EXPECT_TRUE(ui.m_shown.empty());
    EXPECT_TRUE(link.m_posts.empty());
}

} // namespace

TEST_F(ViewerFrameControllerTest, AFaxBeingMadeIsNotThrownAwayWithoutAsking)
{
    // Sets up one closing attempt and returns whether the window may close. The document log is
    // cleared each time but the box count is not, so the counts below add up over the calls. The
    // given answer applies only if a question is asked; Cancel would turn a needless one into a
    // refusal to close.
    const auto close = [&](int mode, const QString &recipients, bool annotated, int answer) {
        m_app->m_nViewerMode = mode;
        m_frame->RecipientBar().m_strRecipients = recipients;
        m_doc.m_annotated = annotated;
        m_doc.m_log.clear();
        m_boxes.SetDefaultAnswer(answer);
        return m_frame->QueryClose();
    };
    // Nothing to lose: closes without a word, in any mode.
    EXPECT_TRUE(close(VIEWER_MODE_SEND, u"  "_qs, false, IDCANCEL));
    // A received fax has a recipient text and may carry annotations, but it is not being made, so
    // nothing is asked.
    EXPECT_TRUE(close(VIEWER_MODE_VIEW, u"Anna <555>"_qs, true, IDCANCEL));
    EXPECT_TRUE(close(VIEWER_MODE_TRANSREPORT, QString(), true, IDCANCEL));
    EXPECT_EQ(m_boxes.Count(), 0u);
    // Recipients, or annotations: Cancel keeps the window, No throws the fax away, Yes saves it
    // first and closes only when it was saved.
    EXPECT_FALSE(close(VIEWER_MODE_SEND, u"Bob <7>"_qs, false, IDCANCEL));
    EXPECT_FALSE(close(VIEWER_MODE_EDIT, QString(), true, IDCANCEL));
    EXPECT_TRUE(close(VIEWER_MODE_REPLY, u"Anna <555>"_qs, false, IDNO));
    EXPECT_TRUE(m_doc.m_log.isEmpty());
    EXPECT_TRUE(close(VIEWER_MODE_FORWARD, u"7"_qs, true, IDYES));
    EXPECT_EQ(m_doc.m_log, QStringList{u"save as"_qs});
    // The user says Yes but the save does not succeed, so closing now would lose the fax and the
    // window must stay.
    m_doc.m_saveAsOk = false;
    EXPECT_FALSE(close(VIEWER_MODE_SEND, u"7"_qs, false, IDYES));
    // Five questions so far: two answered with Cancel, one with No and two with Yes.
    ASSERT_EQ(m_boxes.Count(), 5u);
    EXPECT_EQ(m_boxes.Calls()[0].text,
              u"This fax has not been sent. Do you want to save it before closing?"_qs);
    // The low four bits hold the set of buttons; the icon and default button are left open here.
    EXPECT_EQ(m_boxes.Calls()[0].flags & 0xF, UINT(MB_YESNOCANCEL));

    // Handed to the client, which closes the window once it took the fax: no question; a fax
    // the client refused is the user's again.
    m_link.m_client = 0x777;
    // Uses the recipient "7" and the send mode left by the last attempt, so the send is not
    // stopped for want of a number.
    m_frame->OnSend();
    EXPECT_TRUE(close(VIEWER_MODE_SEND, u"7"_qs, true, IDCANCEL));
    // The refusal ends the hand-over, so closing asks again, and Cancel now keeps the window open.
    m_frame->OnInvalidFaxNumber();
    EXPECT_FALSE(close(VIEWER_MODE_SEND, u"7"_qs, true, IDCANCEL));
}
