/*
 * Tests the dialog logic that uploads one file to the server. OnInitDialog checks the parameters
 * and posts a start message; handling that message creates the connection and sends the request,
 * and the connection's reports then come back through OnMessage. The recording view stores posted
 * messages without delivering them, so each test passes them on by hand and controls their order.
 * The result depends on the bytes reported as sent, and the dialog must end only once even if more
 * reports follow.
 */
#include "AdminTestViews.h"

#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/admin/UploadFile.h"
#include "client/session/LoginThread.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Holds the fakes and a folder with a five-byte file, the size behind the lengths and percentages
// below.
class UploadFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadClientStrings();
        folder.write(QStringLiteral("SvrAdvParam.cfg"), QByteArray("hello"));
    }

    // The dialog with a fake connection it makes on its first upload.
    std::unique_ptr<CUploadFile> Make(UploadFileParams p)
    {
        // The factory runs when the logic first needs a connection, not here. It reads
        // sendFailures at that moment, so the value must be set before the start message is
        // delivered.
        return std::make_unique<CUploadFile>(
            view,
            boxes,
            [this] {
                auto c = std::make_unique<CFakeCommandConnection>();
                // The upload owns the connection, so this pointer is good only until OnDestroy.
                // While it is null, no connection was requested.
                made = c.get();
                for (int i = 0; i < sendFailures; ++i)
                    c->QueueSendFailure();
                return c;
            },
            std::move(p));
    }
    UploadFileParams Params() const
    {
        // Filled by position: caption, local path, name on the server, message, quiet.
        return {QStringLiteral("Upload"),
                folder.file(QStringLiteral("SvrAdvParam.cfg")),
                QStringLiteral("$STG_DIR$SvrAdvParam.cfg"),
                QStringLiteral("Uploading"),
                false};
    }
    static MSG Msg(UINT message, WPARAM wParam = 0) { return MSG(0, message, wParam, LPARAM(0)); }

    TempFolder folder;
    CRecordingTransferView view;
    CScriptedMessageSink boxes;
    CFakeCommandConnection *made = nullptr;
    int sendFailures = 0;
};

TEST_F(UploadFileTest, MissingParameters)
{
    // Removes one required text per round: 0 the caption, 1 the local path, 2 the message. The
    // server name is not among them and has its own test below.
    for (int missing = 0; missing < 3; ++missing) {
        for (bool quiet : {false, true}) {
            // One number for both loops: 21 means the message is missing and quiet is on.
            SCOPED_TRACE(missing * 10 + quiet);
            CRecordingTransferView v;
            CScriptedMessageSink sink;
            UploadFileParams p = Params();
            p.quiet = quiet;
            (missing == 0 ? p.caption : missing == 1 ? p.localPath : p.message).clear();
            CUploadFile upload(
                v, sink, [] { return std::make_unique<CFakeCommandConnection>(); }, p);
            upload.OnInitDialog();
            EXPECT_EQ(v.m_result, IDCANCEL);
            // The start message must not be posted, or an upload would begin in a dialog that has
            // already ended.
            EXPECT_TRUE(v.m_posted.empty());
            // Quiet suppresses the box only; the dialog is cancelled either way.
            if (quiet) {
                EXPECT_TRUE(sink.Boxes().empty());
            } else {
                ASSERT_EQ(sink.Boxes().size(), 1u);
                EXPECT_EQ(sink.Boxes()[0].text, QStringLiteral("Need more parameters "));
                EXPECT_EQ(sink.Boxes()[0].caption, QStringLiteral("Orvane"));
            }
        }
    }
}

// An empty server name is no error, unlike the other missing texts. The dialog stays open with no
// start message, no box and no result.
TEST_F(UploadFileTest, NoServerNameWaitsDoingNothing)
{
    UploadFileParams p = Params();
    p.serverName.clear();
    auto upload = Make(p);
    upload->OnInitDialog();
    EXPECT_TRUE(view.m_posted.empty());
    EXPECT_EQ(view.m_result, 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(UploadFileTest, WholeUploadEndsWithOk)
{
    auto upload = Make(Params());
    upload->OnInitDialog();
    EXPECT_EQ(view.m_caption, QStringLiteral("Upload"));
    EXPECT_EQ(view.m_message, QStringLiteral("Uploading"));
    // Opening the dialog only posts the start. Until the test delivers it below, no connection
    // exists.
    ASSERT_EQ(view.m_posted, std::vector<UINT>{WM_UPLOAD_START});
    upload->OnMessage(Msg(WM_UPLOAD_START));
    ASSERT_NE(made, nullptr);
    // FILELEN is the size of the local file, 5 for "hello". The server name is passed on as it
    // stands, including its $STG_DIR$ part.
    EXPECT_EQ(made->Requests(),
              QStringList{QStringLiteral("<ACTION>UP_FILE</ACTION><FILE>$STG_DIR$SvrAdvParam.cfg"
                                         "</FILE><BUFSIZE>1200</BUFSIZE><FILELEN>5</FILELEN>")});
    EXPECT_EQ(made->UploadFile(), folder.file(QStringLiteral("SvrAdvParam.cfg")));
    upload->OnMessage(Msg(WM_CMD_UP_FILE_LEN, 5));
    // Each report gives the bytes of one block, not a running total, so the logic must add them
    // up: 2 of 5 is 40 %, then 2 + 3 of 5 is 100 %.
    upload->OnMessage(Msg(WM_CMD_UP_FILE_SENT, 2));
    upload->OnMessage(Msg(WM_CMD_UP_FILE_SENT, 3));
    EXPECT_EQ(view.m_progress.back(), 100);
    EXPECT_EQ(view.m_progress[view.m_progress.size() - 2], 40);
    upload->OnMessage(Msg(WM_CMD_UP_FILE_DONE));
    EXPECT_EQ(view.m_result, IDOK);
    // The close notice that follows changes nothing.
    upload->OnMessage(Msg(WM_LOGIN_THREAD_LOST));
    // The lost connection would count as a failure in the middle of a transfer. After the end it
    // is ignored, and the dialog has been ended just once.
    EXPECT_EQ(view.m_ends, 1);
    upload->OnDestroy();
    EXPECT_EQ(upload->Connection(), nullptr);
}

// The end of a transfer and the close of the connection judge by what went out.
TEST_F(UploadFileTest, EndsByBytesSent)
{
    const struct
    {
        const char *name;
        WPARAM sent;
        UINT end;
        int result;
    } cases[] = {
        {"done short", 3, WM_CMD_UP_FILE_DONE, IDCANCEL},
        {"closed after the last block", 5, WM_LOGIN_THREAD_LOST, IDOK},
        {"closed early", 2, WM_LOGIN_THREAD_LOST, IDCANCEL},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingTransferView v;
        CScriptedMessageSink sink;
        CUploadFile upload(
            v, sink, [] { return std::make_unique<CFakeCommandConnection>(); }, Params());
        upload.OnInitDialog();
        upload.OnMessage(Msg(WM_UPLOAD_START));
        upload.OnMessage(Msg(WM_CMD_UP_FILE_LEN, 5));
        upload.OnMessage(Msg(WM_CMD_UP_FILE_SENT, c.sent));
        upload.OnMessage(Msg(c.end));
        EXPECT_EQ(v.m_result, c.result);
        // None of these ends shows a box, not even the failed ones. The box belongs to
        // WM_CMD_UP_FILE_FAILED, tested next.
        EXPECT_TRUE(sink.Boxes().empty());
    }
}

// Every failure takes the same route: WM_CMD_UP_FILE_FAILED arrives, a box appears unless quiet is
// set, and the dialog is cancelled. The cases differ in who sends that message, the server's side
// or the dialog itself.
TEST_F(UploadFileTest, FailuresReportUploadFailed)
{
    folder.write(QStringLiteral("empty.cfg"), QByteArray());
    const struct
    {
        const char *name;
        const char *file;
        int sendFailures;
        bool refused;
        bool quiet;
    } cases[] = {
        {"empty file", "empty.cfg", 0, false, false},
        {"missing file", "absent.cfg", 0, false, false},
        {"connection does not start", "SvrAdvParam.cfg", 1, false, false},
        {"server refuses", "SvrAdvParam.cfg", 0, true, false},
        {"quiet", "empty.cfg", 0, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // View, sink and pointer are shared by all cases, so each has to start from a clean state.
        // The reset of made is what gives the later check for null its meaning.
        view = CRecordingTransferView();
        boxes.Clear();
        made = nullptr;
        sendFailures = c.sendFailures;
        UploadFileParams p = Params();
        p.localPath = folder.file(QString::fromUtf8(c.file));
        p.quiet = c.quiet;
        auto upload = Make(p);
        upload->OnInitDialog();
        upload->OnMessage(Msg(WM_UPLOAD_START));
        // Here the request went out normally, so nothing was posted by the dialog and the test
        // plays the refusal.
        if (c.refused) {
            upload->OnMessage(Msg(WM_CMD_UP_FILE_FAILED));
        } else {
            // The dialog posted the failure to itself.
            ASSERT_EQ(view.m_posted.back(), WM_CMD_UP_FILE_FAILED);
            upload->OnMessage(Msg(view.m_posted.back()));
        }
        // An empty or missing file is never sent.
        if (c.file != QLatin1String("SvrAdvParam.cfg")) {
            // The file is examined before a connection is requested, so the factory was never
            // called.
            EXPECT_EQ(made, nullptr);
        }
        EXPECT_EQ(view.m_result, IDCANCEL);
        if (c.quiet) {
            EXPECT_TRUE(boxes.Boxes().empty());
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Upload file failed"));
            EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Orvane"));
            EXPECT_EQ(boxes.Boxes()[0].flags, MB_OK);
        }
    }
}

// Progress in 64 bits: 30 MB of 40 MB is 75 %, not a wrapped product.
TEST_F(UploadFileTest, ProgressOfLargeFiles)
{
    auto upload = Make(Params());
    upload->OnInitDialog();
    upload->OnMessage(Msg(WM_UPLOAD_START));
    // The total comes from this report and not from the file, which has just 5 bytes. That lets
    // the test use large numbers without a large file: 30000000 times 100 is 3000000000, more than
    // a signed 32-bit number can hold.
    upload->OnMessage(Msg(WM_CMD_UP_FILE_LEN, 40000000));
    upload->OnMessage(Msg(WM_CMD_UP_FILE_SENT, 30000000));
    EXPECT_EQ(view.m_progress.back(), 75);
}

TEST_F(UploadFileTest, CancelAndDestroyStopTheConnection)
{
    auto upload = Make(Params());
    upload->OnInitDialog();
    upload->OnMessage(Msg(WM_UPLOAD_START));
    ASSERT_NE(made, nullptr);
    // Cancelling marks the upload and ends the dialog but does not yet stop the connection, as the
    // count of 0 shows. The connection is given up in OnDestroy.
    upload->OnCancel();
    EXPECT_TRUE(upload->Cancelled());
    EXPECT_EQ(view.m_result, IDCANCEL);
    // Has to be read before OnDestroy, while the connection is still there.
    EXPECT_EQ(made->StopCount(), 0);
    upload->OnDestroy();
    EXPECT_EQ(upload->Connection(), nullptr);
    // Reports still on their way find the dialog gone.
    upload->OnMessage(Msg(WM_CMD_UP_FILE_FAILED));
    EXPECT_TRUE(boxes.Boxes().empty());
    // The failure report after OnDestroy neither showed a box nor ended the dialog a second time;
    // the single end is the one from OnCancel.
    EXPECT_EQ(view.m_ends, 1);
}

} // namespace
