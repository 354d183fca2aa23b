// The download dialog's logic against a scripted connection: the requests it sends, how the
// connection's reports build the file, and that only a whole download replaces the target.
#include "client/app/export/DownloadFile.h"
#include "../../admin/AdminTestViews.h"
#include "client/admin/FakeCommandConnection.h"
#include "client/admin/ScriptedMessageSink.h"
#include "client/session/LoginThread.h"
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

namespace {

// Drives the download dialog's message handler by hand, with a recording view, scripted message
// boxes and a fake connection in place of the window and the server. A test builds the dialog with
// Make, calls OnInitDialog and lets RunPosts handle what the dialog posted to itself. Only then
// does it deliver the connection's reports through Deliver and Data. The outcome is read from the
// view's recorded result and from the target file in the temporary folder. The dialogs of one test
// share the view, so the tests that loop over cases replace it before each one.
class DownloadFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadClientStrings();
        // A target with known contents exists before each test, so a kept file can be told from a
        // replaced one. If the write fails, gtest skips the test body.
        ASSERT_TRUE(folder.write(u"SvrLog.txt"_qs, "old log"));
    }

    std::unique_ptr<CDownloadFile> Make(DownloadParams p)
    {
        return std::make_unique<CDownloadFile>(
            view,
            boxes,
            [this] {
                // Ownership goes to the caller with the return; made only borrows the object. It
                // stays null until the dialog asks for a connection and is good only while that
                // connection lives.
                auto c = std::make_unique<CFakeCommandConnection>();
                made = c.get();
                return c;
            },
            std::move(p));
    }
    DownloadParams FileParams() const
    {
        DownloadParams p;
        p.title = u"Orvane"_qs;
        p.localPath = folder.file(u"SvrLog.txt"_qs);
        p.status = u"Synchronizing"_qs;
        // $STG_DIR$ is sent as it stands: the request expected in WholeFileReplacesTheTarget holds
        // it unexpanded.
        p.serverFile = u"$STG_DIR$log\\2026-12-12.log"_qs;
        return p;
    }
    // Runs the dialog's own posts (as its window would) until none is left.
    void RunPosts(CDownloadFile &d)
    {
        // Handling a message may post another, so the queue is tested afresh each round. The
        // message is copied and removed before OnMessage runs, so new posts land in a queue that
        // no longer holds it. Only the id is kept; both parameters arrive as 0.
        while (!view.m_posted.empty()) {
            MSG m(0, view.m_posted.front(), 0, LPARAM(0));
            view.m_posted.erase(view.m_posted.begin());
            d.OnMessage(m);
        }
    }
    // Stands for a report without payload. wParam carries its number, such as the length 10 of
    // WM_CMD_DOWN_FILE_LEN or the 1 that marks an unreadable length.
    static void Deliver(CDownloadFile &d, UINT message, WPARAM wParam = 0)
    {
        MSG m(0, message, wParam, LPARAM(0));
        d.OnMessage(m);
    }
    // The byte count in wParam is taken from the payload, so the two agree. A count without a
    // payload has to be built by hand, as IndexListFailureKeepsTheTarget does.
    static void Data(CDownloadFile &d, UINT message, const QByteArray &bytes)
    {
        MSG m(0, message, WPARAM(bytes.size()), CPayload(std::make_unique<QByteArray>(bytes)));
        d.OnMessage(m);
    }
    QByteArray Target() const { return folder.read(u"SvrLog.txt"_qs); }
    // Looks for the target's name with .tmp added, which must not be left behind once a download
    // has ended.
    bool TempExists() const { return QFile::exists(folder.file(u"SvrLog.txt.tmp"_qs)); }

    TempFolder folder;
    // The dialogs are locals of the test bodies, so they are destroyed before the view and the
    // boxes they were given.
    CRecordingTransferView view;
    CScriptedMessageSink boxes;
    CFakeCommandConnection *made = nullptr;
};

} // namespace

TEST_F(DownloadFileTest, WholeFileReplacesTheTarget)
{
    auto d = Make(FileParams());
    d->OnInitDialog();
    EXPECT_EQ(view.m_caption, u"Orvane"_qs);
    EXPECT_EQ(view.m_message, u"Synchronizing"_qs);
    RunPosts(*d);
    // Stops the test here, since made is dereferenced next.
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Requests(),
              QStringList{u"<ACTION>DOWN_FILE</ACTION><FILE>$STG_DIR$log\\2026-12-12.log</FILE>"
                          u"<BUFSIZE>1200</BUFSIZE>"_qs});
    // The 10 announced bytes come as a block of 4 and a block of 6.
    Deliver(*d, WM_CMD_DOWN_FILE_LEN, 10);
    Data(*d, WM_CMD_DOWN_FILE_DATA, "new ");
    // 4 of 10 bytes are in, which makes 40 percent.
    EXPECT_EQ(view.m_progress.back(), 40);
    EXPECT_EQ(Target(), "old log"); // untouched while the download runs
    Data(*d, WM_CMD_DOWN_FILE_DATA, "log!!!");
    Deliver(*d, WM_CMD_DOWN_FILE_DONE);
    EXPECT_EQ(view.m_result, IDOK);
    EXPECT_EQ(view.m_progress.back(), 100);
    EXPECT_EQ(Target(), "new log!!!");
    // Masking with the two read flags must leave nothing: neither the group nor others may read
    // the new file, whatever the owner's bits are.
    EXPECT_EQ(QFile::permissions(folder.file(u"SvrLog.txt"_qs))
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(TempExists());
    // The connection closing afterwards changes nothing.
    Deliver(*d, WM_LOGIN_THREAD_LOST);
    // A count of 2 would mean that the late close was taken for a second outcome.
    EXPECT_EQ(view.m_ends, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DownloadFileTest, EmptyFileIsCompleteAtOnce)
{
    auto d = Make(FileParams());
    d->OnInitDialog();
    RunPosts(*d);
    // A length of 0 is a valid answer. No data block follows, and the end of file alone must
    // replace the old target with an empty one.
    Deliver(*d, WM_CMD_DOWN_FILE_LEN, 0);
    Deliver(*d, WM_CMD_DOWN_FILE_DONE);
    EXPECT_EQ(view.m_result, IDOK);
    EXPECT_EQ(Target(), QByteArray());
}

// However a download ends short, the old target stays as it was and no partial file is left.
TEST_F(DownloadFileTest, ShortOrFailedDownloadKeepsTheOldTarget)
{
    struct Case
    {
        const char *name;
        UINT end;
        bool quiet;
        // Message boxes expected: a failure or a missing reply shows one, a close or an early end
        // of file none, and quiet suppresses the failure's box.
        size_t boxes;
    };
    const Case cases[] = {
        {"end of file before all bytes", WM_CMD_DOWN_FILE_DONE, false, 0},
        {"connection closed mid-file", WM_LOGIN_THREAD_LOST, false, 0},
        {"socket closed mid-file", WM_NET_ON_CLOSE, false, 0},
        {"server failure", WM_CMD_DOWN_FILE_FAILED, false, 1},
        {"server failure, quiet", WM_CMD_DOWN_FILE_FAILED, true, 0},
        {"connection ended unanswered", WM_CMD_NO_REPLY, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh view the result of the case before would still be there. The target is
        // not rewritten, because each case must leave it as it found it.
        view = CRecordingTransferView();
        boxes.Clear();
        DownloadParams p = FileParams();
        p.quiet = c.quiet;
        auto d = Make(p);
        d->OnInitDialog();
        RunPosts(*d);
        Deliver(*d, WM_CMD_DOWN_FILE_LEN, 10);
        // 4 of the announced 10 bytes are in, so each ending in the table comes too early.
        Data(*d, WM_CMD_DOWN_FILE_DATA, "new ");
        Deliver(*d, c.end);
        EXPECT_EQ(view.m_result, IDCANCEL);
        EXPECT_EQ(Target(), "old log");
        EXPECT_FALSE(TempExists());
        // The count must hold before Boxes()[0] is read.
        ASSERT_EQ(boxes.Boxes().size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.Boxes()[0].text, u"Failed to download file"_qs);
            EXPECT_EQ(boxes.Boxes()[0].caption, u"Orvane"_qs);
        }
    }
}

// Only the server's refusal of the file says that it has none (a day without a log); a
// connection that never came or broke off, or a reply that cannot be used, is a failed transfer,
// and one that ended before the server answered anything was no connection at all.
TEST_F(DownloadFileTest, RefusalIsToldFromAFailedTransfer)
{
    struct Case
    {
        const char *name;
        bool started; // the file's length had come
        UINT end;
        WPARAM wParam;
        bool refused;
        bool unreached;
    };
    // WM_CMD_DOWN_FILE_FAILED is a refusal only with wParam 0 and before the length. With wParam
    // 1, or after the length, it is a failed transfer. The lost, closed and unanswered endings
    // count as unreached only before the length; no row expects both flags.
    const Case cases[] = {
        {"refused", false, WM_CMD_DOWN_FILE_FAILED, 0, true, false},
        {"unreadable length", false, WM_CMD_DOWN_FILE_FAILED, 1, false, false},
        {"login lost before a reply", false, WM_LOGIN_THREAD_LOST, 0, false, true},
        {"closed before a reply", false, WM_NET_ON_CLOSE, 0, false, true},
        {"no connection", false, WM_CMD_NO_REPLY, 0, false, true},
        {"failure after the file began", true, WM_CMD_DOWN_FILE_FAILED, 0, false, false},
        {"connection lost after the file began", true, WM_LOGIN_THREAD_LOST, 0, false, false},
        {"no reply after the file began", true, WM_CMD_NO_REPLY, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view = CRecordingTransferView();
        DownloadParams p = FileParams();
        // Quiet keeps the failure rows from raising boxes, so only the flags tell the endings
        // apart.
        p.quiet = true;
        auto d = Make(p);
        d->OnInitDialog();
        RunPosts(*d);
        if (c.started)
            Deliver(*d, WM_CMD_DOWN_FILE_LEN, 10);
        Deliver(*d, c.end, c.wParam);
        EXPECT_EQ(view.m_result, IDCANCEL);
        EXPECT_EQ(d->Refused(), c.refused);
        EXPECT_EQ(d->Unreached(), c.unreached);
        // The result is IDCANCEL here too, so Cancelled is what tells the user's own cancel from a
        // failure.
        EXPECT_FALSE(d->Cancelled());
        EXPECT_EQ(Target(), "old log");
    }
}

TEST_F(DownloadFileTest, CompleteFileThenClosedConnectionIsOk)
{
    auto d = Make(FileParams());
    d->OnInitDialog();
    RunPosts(*d);
    Deliver(*d, WM_CMD_DOWN_FILE_LEN, 3);
    Data(*d, WM_CMD_DOWN_FILE_DATA, "abc");
    // The close comes before the end of file: the whole file still becomes the target.
    Deliver(*d, WM_LOGIN_THREAD_LOST);
    // 3 of 3 bytes had arrived, so the byte count decides and not the missing end-of-file report.
    // The same loss after 4 of 10 bytes gives IDCANCEL in the table of short downloads.
    EXPECT_EQ(view.m_result, IDOK);
    EXPECT_EQ(Target(), "abc");
}

TEST_F(DownloadFileTest, CancelKeepsTheTarget)
{
    auto d = Make(FileParams());
    d->OnInitDialog();
    RunPosts(*d);
    Deliver(*d, WM_CMD_DOWN_FILE_LEN, 6);
    Data(*d, WM_CMD_DOWN_FILE_DATA, "abc");
    // The cancel comes after 3 of 6 bytes.
    d->OnCancel();
    EXPECT_TRUE(d->Cancelled());
    EXPECT_EQ(view.m_result, IDCANCEL);
    // Reports still on their way are ignored.
    Data(*d, WM_CMD_DOWN_FILE_DATA, "def");
    // "abc" and "def" together make the announced 6 bytes, so a dialog that went on counting after
    // the cancel would replace the target here.
    Deliver(*d, WM_CMD_DOWN_FILE_DONE);
    EXPECT_EQ(Target(), "old log");
    EXPECT_FALSE(TempExists());
}

TEST_F(DownloadFileTest, MissingParametersEndWithCancel)
{
    for (bool quiet : {false, true}) {
        view = CRecordingTransferView();
        boxes.Clear();
        DownloadParams p = FileParams();
        // One empty parameter, here the status text, is enough to end the dialog.
        p.status.clear();
        p.quiet = quiet;
        auto d = Make(p);
        d->OnInitDialog();
        EXPECT_EQ(view.m_result, IDCANCEL);
        // Nothing is queued, so the dialog gave up before it scheduled any work.
        EXPECT_TRUE(view.m_posted.empty());
        ASSERT_EQ(boxes.Boxes().size(), quiet ? 0u : 1u);
        if (!quiet) {
            // The space at the end belongs to the text compared.
            EXPECT_EQ(boxes.Boxes()[0].text, u"Need more parameters "_qs);
        }
    }
}

// 70 records come in batches of 32, 32 and 6, and the download is complete only when all 70
// have arrived.
TEST_F(DownloadFileTest, IndexListInBatchesOf32)
{
    DownloadParams p = FileParams();
    // With no server file named, the dialog asks for the records by their indexes.
    p.serverFile.clear();
    for (int i = 1; i <= 70; ++i)
        p.indexes.push_back(i);
    auto d = Make(p);
    d->OnInitDialog();
    // Only the next batch is queued, not all three; each later one is posted after the data of the
    // one before.
    ASSERT_EQ(view.m_posted, std::vector<UINT>{WM_DOWNLOAD_NEXT_BATCH});
    RunPosts(*d);
    // Each record counts as 1024 bytes, so the total of 71680 is known before any data comes.
    EXPECT_EQ(d->Total(), 70 * 1024);
    // The first request took 32 of the 70 indexes, which leaves 38.
    EXPECT_EQ(d->PendingIndexes(), 38u);
    Data(*d, WM_CMD_FAX_LIST_DATA, QByteArray(32 * 1024, 'a'));
    // 0 means that the dialog has not ended: 32 of 70 records are in.
    EXPECT_EQ(view.m_result, 0);
    RunPosts(*d);
    Data(*d, WM_CMD_FAX_LIST_DATA, QByteArray(32 * 1024, 'b'));
    EXPECT_EQ(view.m_result, 0);
    EXPECT_EQ(Target(), "old log");
    RunPosts(*d);
    // 32 + 32 + 6 = 70 records, so this block completes the download.
    Data(*d, WM_CMD_FAX_LIST_DATA, QByteArray(6 * 1024, 'c'));
    EXPECT_EQ(view.m_result, IDOK);

    const QStringList requests = made->Requests();
    ASSERT_EQ(requests.size(), 3);
    QStringList first;
    for (int i = 1; i <= 32; ++i)
        first << QString::number(i);
    EXPECT_EQ(requests[0],
              u"<ACTION>GET_FAX_LIST_BY_IDX</ACTION><IDX_LIST>"_qs + first.join(u',')
                  + u"</IDX_LIST>"_qs);
    EXPECT_TRUE(requests[1].contains(u"<IDX_LIST>33,34,"_qs));
    EXPECT_TRUE(requests[2].contains(u"<IDX_LIST>65,66,67,68,69,70</IDX_LIST>"_qs));
    const QByteArray target = Target();
    ASSERT_EQ(target.size(), 70 * 1024);
    // The full size and the 6144 bytes of the last block show that the batches were joined and
    // none replaced another.
    EXPECT_EQ(target.count('c'), 6 * 1024);
}

TEST_F(DownloadFileTest, IndexListFailureKeepsTheTarget)
{
    DownloadParams p = FileParams();
    p.serverFile.clear();
    p.indexes = {5, 6};
    auto d = Make(p);
    d->OnInitDialog();
    RunPosts(*d);
    // The connection reports the refusal, then the batch's end without data.
    Deliver(*d, WM_CMD_FAX_LIST_FAILED);
    // The count claims both records, 2 x 1024 bytes, but the payload is null. It must be taken
    // neither for a complete batch nor for a second failure.
    MSG empty(0, WM_CMD_FAX_LIST_DATA, 2048, LPARAM(0));
    d->OnMessage(empty);
    EXPECT_EQ(view.m_result, IDCANCEL);
    EXPECT_EQ(view.m_ends, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    // The index list has its own failure text, unlike the download of a file.
    EXPECT_EQ(boxes.Boxes()[0].text, u"Failed to get fax list"_qs);
    EXPECT_EQ(Target(), "old log");
    EXPECT_FALSE(TempExists());
}
