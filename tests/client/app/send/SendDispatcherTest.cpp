#include "../view/FaxListFixture.h"

#include "client/app/send/SendConnections.h"
#include "client/app/send/SendDispatcher.h"
#include "client/app/send/SentFaxExport.h"
#include "client/app/view/FaxListIds.h"
#include "client/session/RecvFaxStore.h"
#include "client/store/FaxList.h"
#include "common/FileCipher.h"
#include "platform/ui/StringTable.h"
#include "tests/support/OtherAccount.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <atomic>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace FaxListIds;

namespace {

CSendDispatcher::Settings SettingsFor(const QString &programFolder)
{
    CSendDispatcher::Settings s;
    s.programFolder = programFolder;
    s.userName = u"alice"_qs;
    return s;
}

constexpr uint32_t kMainId = 3232235777u; // the fixture rows' server
constexpr uint32_t kBoundId = 0xC0A80202u;

// Records what the dispatcher asks of the connections.
struct FakeConnections : ISendConnections
{
    bool online = true, offlineLogin = false, hasMain = true;
    SendServer main{kMainId, u"10.0.0.1"_qs};
    std::vector<SendServer> bound;
    QHash<QString, QString> busy; // server -> GET_SERVER_BUSY reply; none: no reply
    QStringList asked;            // servers asked for their load
    std::vector<std::pair<QString, QString>> commands;
    struct Upload
    {
        int id;
        QString server;
        uint32_t taskGroup;
    };
    std::vector<Upload> uploads;
    bool uploadStarts = true;

    bool IsOnline() const override { return online; }
    bool IsOfflineLogin() const override { return offlineLogin; }
    bool HasMainConnection() const override { return hasMain; }
    SendServer MainServer() const override { return main; }
    int BoundServerCount() const override { return int(bound.size()); }
    std::vector<SendServer> LoggedInServers() const override
    {
        std::vector<SendServer> all{main};
        all.insert(all.end(), bound.begin(), bound.end());
        return all;
    }
    QString ServerAddressById(uint32_t id) const override
    {
        for (const SendServer &s : LoggedInServers()) {
            if (s.id == id)
                return s.name;
        }
        return QString();
    }
    std::optional<QString> QueryBusy(const QString &server) override
    {
        asked << server;
        if (!busy.contains(server))
            return std::nullopt;
        return busy.value(server);
    }
    bool SendCommand(const QString &server, const QString &request) override
    {
        commands.emplace_back(server, request);
        return true;
    }
    bool StartUpload(const CFaxRecord &record, const QString &server) override
    {
        uploads.push_back({record.m_Id, server, record.m_TaskGroup});
        return uploadStarts;
    }
};

QString BusyReply(int lineSend, int queueBefore)
{
    return QString::asprintf("<FEEDBACK>OK</FEEDBACK><LINE_TOTAL>4</LINE_TOTAL><LINE_SEND>%d"
                             "</LINE_SEND><LINE_IDLE>0</LINE_IDLE><QUEUE_TOTAL>0</QUEUE_TOTAL>"
                             "<QUEUE_BEFORE>%d</QUEUE_BEFORE><SPACE_ALL>10</SPACE_ALL>"
                             "<SPACE_FREE>5</SPACE_FREE>",
                             lineSend,
                             queueBefore);
}

FAX_HEADER HeaderOf(const CFaxRecord &r)
{
    FAX_HEADER h;
    r.ToHeader(&h);
    return h;
}

class SendDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadAppStrings(BuildBinFolder(), u"Dunmere"_qs, 1033);
        f.Open();
        Make();
    }
    void Make()
    {
        d = std::make_unique<CSendDispatcher>(f.C(),
                                              net,
                                              f.ui,
                                              f.clock,
                                              SettingsFor(f.ProgramFolder()));
    }
    FaxList &Outbox() { return *f.C().GetFaxList(IDC_LIST_SEND); }
    CFaxRecord *ById(int id)
    {
        for (int i = 0; i < Outbox().GetCount(); ++i) {
            if (Outbox().GetAt(i)->m_Id == id)
                return Outbox().GetAt(i);
        }
        return nullptr;
    }
    // The rest of the outbox's load, in slices: each of its faxes listed once.
    void ExpectOutboxLoadEndsWithEachFaxOnce(int count)
    {
        for (int slice = 0; slice < 20 && f.C().IsListLoading(IDC_LIST_SEND); ++slice)
            f.C().OnTimer(TIMER_LOAD_SLICE);
        ASSERT_FALSE(f.C().IsListLoading(IDC_LIST_SEND));
        CReportModel *model = f.C().Model(IDC_LIST_SEND);
        std::set<DWORD> ids;
        for (int r = 0; r < model->GetItemCount(); ++r)
            ids.insert(model->GetItemData(r));
        EXPECT_EQ(model->GetItemCount(), count);
        EXPECT_EQ(ids.size(), size_t(count));
        EXPECT_EQ(Outbox().GetCount(), count);
    }
    // An outbox row of alice's, reloaded into the lists.
    int AddSent(int status, int taskId, int dialTotal = 3, uint32_t server = kMainId)
    {
        FaxRow row;
        row.status = status;
        row.taskId = taskId;
        row.serverId = server;
        row.receiver = u"Zed"_qs;
        row.phone = u"0123"_qs;
        row.sender = u"alice"_qs;
        row.dialTotal = dialTotal;
        return f.Add(row);
    }
    void Reload()
    {
        f.Open();
        Make();
        f.C().OnCommand(ID_MY_OUTBOX);
    }
    // A viewer's fax: the file and its sidecar with the recipient text.
    QString HandOverFile(const QString &recipients, int dialTotal = 3)
    {
        CFaxRecord r;
        r.m_DialTotal = dialTotal;
        r.m_PageTotal = 2;
        r.m_Status = 0;
        r.m_TaskGroup = 77;
        const QString path = viewer.file(u"draft0001.fax"_qs);
        viewer.write(u"draft0001.fax"_qs, m_plain);
        viewer.write(u"draft0001.fax.ffd"_qs, MakeFaxSidecar(HeaderOf(r), recipients));
        return path;
    }
    // An upload's end, and the timer it armed for the next one, as the window fires it.
    void EndUpload()
    {
        d->OnFaxHeader(0, nullptr);
        if (f.clock.timers.contains(TIMER_NEXT_UPLOAD))
            d->OnNextUpload();
    }
    // The timer that a fax reported sent armed for its export and print, as the window fires it.
    void FireSentFaxWork()
    {
        if (f.clock.timers.contains(TIMER_SENT_FAX_WORK))
            d->OnSentFaxWork();
    }
    // An outbox fax of alice's with its file, encrypted with `key` (hers by default).
    int AddSentWithFile(int taskId, const QByteArray &plain, QString key = {})
    {
        if (key.isEmpty())
            key = GetFileCipherKey(u"alice"_qs);
        const int id = AddSent(FAX_STATUS_SENDING, taskId);
        const QString name = QString::number(id) + u".fax"_qs;
        f.Exec(u"UPDATE FAXLIST SET FILE_NAME='"_qs + name + u"' WHERE ID="_qs
               + QString::number(id));
        QByteArray stored = plain;
        CFileCipher cipher;
        DWORD length = DWORD(stored.size());
        cipher.Encrypt(reinterpret_cast<unsigned char *>(stored.data()), &length, key);
        QDir().mkpath(f.ProgramFolder() + u"FaxFiles/alice/Send"_qs);
        QFile file(f.ProgramFolder() + u"FaxFiles/alice/Send/"_qs + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size())
            return 0;
        return id;
    }
    QStringList SendFolderFiles() const
    {
        return QDir(d->SendFolder()).entryList(QDir::Files, QDir::Name);
    }

    const QByteArray m_plain = QByteArray("II*\0", 4) + QByteArray(3000, 'x');
    FaxListFixture f;
    TempFolder viewer;
    FakeConnections net;
    std::unique_ptr<CSendDispatcher> d;
};

TEST_F(SendDispatcherTest, HandOverMakesOneRecordPerRecipientAndUploadsInTurn)
{
    const QString path = HandOverFile(u"Anna <0123>;0456"_qs);
    ASSERT_EQ(d->SendFaxFiles(path), CSendDispatcher::HandOverTaken);

    ASSERT_EQ(Outbox().GetCount(), 2);
    const CFaxRecord *a = Outbox().GetAt(0);
    const CFaxRecord *b = Outbox().GetAt(1);
    EXPECT_EQ(a->m_Receiver, u"Anna"_qs);
    EXPECT_EQ(a->m_Phone, u"0123"_qs);
    EXPECT_EQ(b->m_Receiver, u""_qs);
    EXPECT_EQ(b->m_Phone, u"0456"_qs);
    EXPECT_EQ(a->m_FileName, b->m_FileName);
    EXPECT_TRUE(a->m_FileName.contains(QRegularExpression(u"^\\d{17}\\.fax$"_qs)));
    for (const CFaxRecord *r : {a, b}) {
        EXPECT_EQ(f.Column(r->m_Id, "STATUS"), u"3"_qs);
        EXPECT_EQ(f.Column(r->m_Id, "SENDER"), u"alice"_qs);
        EXPECT_EQ(f.Column(r->m_Id, "FILE_NAME"), a->m_FileName);
        EXPECT_GE(f.RowOf(IDC_LIST_SEND, r->m_Id), 0);
    }
    // The fax lies encrypted beside its sidecar; the viewer's copies are gone.
    EXPECT_EQ(SendFolderFiles(), (QStringList{a->m_FileName, a->m_FileName + u".ffd"_qs}));
    QFile file(d->SendFolder() + a->m_FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray stored = file.readAll();
    EXPECT_EQ(stored.size(), m_plain.size());
    EXPECT_NE(stored, m_plain);
    CFileCipher cipher;
    DWORD length = DWORD(stored.size());
    cipher.Decrypt(reinterpret_cast<unsigned char *>(stored.data()),
                   &length,
                   GetFileCipherKey(u"alice"_qs));
    EXPECT_EQ(stored, m_plain);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + u".ffd"_qs));
    EXPECT_EQ(f.ui.shownList, IDC_LIST_SEND);

    // One upload at a time: the second waits until the first has ended.
    ASSERT_EQ(net.uploads.size(), 1u);
    EXPECT_EQ(net.uploads[0].id, a->m_Id);
    EXPECT_EQ(net.uploads[0].server, u"10.0.0.1"_qs);
    EXPECT_EQ(net.uploads[0].taskGroup, 0u);
    EXPECT_EQ(d->QueueLength(), 1);

    // The first fax's header gives it a task; the end of its upload starts the second, which
    // refers to the file the server already holds.
    CFaxRecord upd = *a;
    upd.m_TaskId = 41;
    upd.m_ServerId = kMainId;
    upd.m_Status = FAX_STATUS_WAITING;
    const FAX_HEADER h = HeaderOf(upd);
    EXPECT_TRUE(d->OnFaxHeader(0, &h));
    EndUpload();
    ASSERT_EQ(net.uploads.size(), 2u);
    EXPECT_EQ(net.uploads[1].id, b->m_Id);
    EXPECT_EQ(net.uploads[1].taskGroup, 41u);
    EXPECT_EQ(d->QueueLength(), 0);
}

TEST_F(SendDispatcherTest, HandedOverFaxIsTheUsersAloneUnderTheUsualUmask)
{
    // The sidecar holds the header and the recipients' numbers.
    const ScopedUmask usual(022);
    ASSERT_FALSE(QFileInfo::exists(d->SendFolder()));
    ASSERT_EQ(d->SendFaxFiles(HandOverFile(u"0456"_qs)), CSendDispatcher::HandOverTaken);
    const QStringList files = SendFolderFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(ModeOf(d->SendFolder()), 0700);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ModeOf(d->SendFolder() + name), 0600);
    }
}

TEST_F(SendDispatcherTest, RefusedHandOverLeavesTheViewersFilesAlone)
{
    // No usable number: the user sees the text as typed, nothing stays in the outbox.
    const QString text = u"  ;; ；"_qs;
    const QString path = HandOverFile(text);
    EXPECT_EQ(d->SendFaxFiles(path), CSendDispatcher::HandOverRefused);
    EXPECT_EQ(f.ui.errors, QStringList{u"\"  ;; ；\"|Orvane Message"_qs});
    EXPECT_TRUE(SendFolderFiles().isEmpty());
    EXPECT_EQ(Outbox().GetCount(), 0);
    // The viewer keeps its fax unencrypted, so trying again sends what it shows.
    EXPECT_EQ(viewer.read(u"draft0001.fax"_qs), m_plain);
    EXPECT_TRUE(QFile::exists(path + u".ffd"_qs));
    EXPECT_TRUE(net.uploads.empty());

    // A stale block (the file is gone), a fax without sidecar, a link: refused untouched.
    f.ui.errors.clear();
    EXPECT_EQ(d->SendFaxFiles(viewer.file(u"gone.fax"_qs)), CSendDispatcher::HandOverRefused);
    QFile::remove(path + u".ffd"_qs);
    EXPECT_EQ(d->SendFaxFiles(path), CSendDispatcher::HandOverRefused);
    EXPECT_EQ(viewer.read(u"draft0001.fax"_qs), m_plain);
    HandOverFile(u"0456"_qs);
    const QString link = viewer.file(u"link0001.fax"_qs);
    ASSERT_TRUE(QFile::link(path, link));
    QFile::link(path + u".ffd"_qs, link + u".ffd"_qs);
    EXPECT_EQ(d->SendFaxFiles(link), CSendDispatcher::HandOverRefused);
    EXPECT_TRUE(QFile::exists(path));
    // An empty or cleared block: no path, no answer.
    EXPECT_EQ(d->SendFaxFiles(QString()), CSendDispatcher::HandOverIgnored);
    EXPECT_EQ(d->SendFaxFiles(u"/a.fax"_qs), CSendDispatcher::HandOverIgnored);
    EXPECT_TRUE(f.ui.errors.isEmpty());
    EXPECT_TRUE(SendFolderFiles().isEmpty());
    EXPECT_EQ(Outbox().GetCount(), 0);
}

TEST_F(SendDispatcherTest, HandOverOfAnotherUsersFileIsRefused)
{
    if (!CanActAsOtherAccount())
        GTEST_SKIP() << "needs root to own a file as another account";
    const QString path = HandOverFile(u"0456"_qs);
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kOtherUid, kOtherGid), 0);
    EXPECT_EQ(d->SendFaxFiles(path), CSendDispatcher::HandOverRefused);
    EXPECT_EQ(viewer.read(u"draft0001.fax"_qs), m_plain);
    EXPECT_TRUE(SendFolderFiles().isEmpty());
    EXPECT_EQ(Outbox().GetCount(), 0);
}

TEST_F(SendDispatcherTest, AHandOverBesideAStartingReceiveKeepsItsFaxFile)
{
    // A receive connection that starts clears what unfinished faxes left in every fax folder,
    // the outbox's too: among them fax files that are empty and have no sidecar. The viewer
    // may hand a fax over just then. Here clearing passes run all along while faxes are handed
    // over, beside up to 40 faxes of an older version (without sidecars): the passes look at
    // those after the new fax, so that its files are written at varying points of a pass.
    // Every handed-over fax must lie whole in the outbox.
    const QString folder = d->SendFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    std::atomic<int> passes{0};
    // Stopped and joined on the way out, a failed assertion's too.
    std::jthread sweeper([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            CRecvFaxStore::RemoveLeftovers(folder);
            passes.fetch_add(1);
        }
    });
    constexpr int kHandOvers = 100;
    QStringList lost;
    for (int i = 0; i < kHandOvers; ++i) {
        QFile old(folder + u"old%1.fax"_qs.arg(i % 40));
        if (i % 40 == 0) {
            for (const QString &name : QDir(folder).entryList({u"old*"_qs}))
                ASSERT_TRUE(QFile::remove(folder + name));
        }
        ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("II*") == 3);
        old.close();
        const int seen = passes.load();
        ASSERT_EQ(d->SendFaxFiles(HandOverFile(u"0456"_qs)), CSendDispatcher::HandOverTaken);
        const QString name = Outbox().GetAt(Outbox().GetCount() - 1)->m_FileName;
        // A pass that may have looked at the fax half-written comes to its end.
        const QDeadlineTimer bound(10000);
        while (passes.load() < seen + 2 && !bound.hasExpired())
            std::this_thread::yield();
        if (QFileInfo(folder + name).size() != m_plain.size())
            lost << name;
        // The passes stay as short as at a start beside a few faxes.
        QFile::remove(folder + name);
        QFile::remove(folder + name + u".ffd"_qs);
    }
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << kHandOvers << " lost, first "
                                << lost.value(0).toStdString();
}

TEST_F(SendDispatcherTest, AHandOverKilledBeforeItsSidecarIsInPlaceIsCleared)
{
    // A second process hands a fax over and is killed once its fax is written, while it
    // writes the sidecar: the file size limit stops it there, as the sidecar (of a long
    // recipient text) is larger than the fax.
    const QString path = HandOverFile(QString(3000, u'A') + u" <0456>"_qs);
    constexpr rlim_t kLimit = 4096;
    ASSERT_LT(m_plain.size(), qsizetype(kLimit));
    ASSERT_GT(QFileInfo(path + u".ffd"_qs).size(), qint64(kLimit));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit noCore{0, 0};
        const rlimit small{kLimit, kLimit};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::setrlimit(RLIMIT_FSIZE, &small);
        d->SendFaxFiles(path);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGXFSZ);
    const QString folder = d->SendFolder();
    const QStringList faxes = QDir(folder).entryList({u"*.fax"_qs}, QDir::Files);
    ASSERT_EQ(faxes.size(), 1);
    EXPECT_EQ(QFileInfo(folder + faxes[0]).size(), m_plain.size());
    EXPECT_FALSE(QFileInfo::exists(folder + faxes[0] + u".ffd"_qs));

    // The clearing at a receive connection's start takes both: the outbox never lists it, and
    // the viewer still holds the fax to hand over again.
    EXPECT_EQ(CRecvFaxStore::RemoveLeftovers(folder), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(viewer.read(u"draft0001.fax"_qs), m_plain);
}

TEST_F(SendDispatcherTest, ManualFaxIsStoredSoItsHeadersFindIt)
{
    ASSERT_EQ(d->SendFaxFiles(HandOverFile(QString(), 0)), CSendDispatcher::HandOverTaken);
    ASSERT_EQ(Outbox().GetCount(), 1);
    CFaxRecord *r = Outbox().GetAt(0);
    EXPECT_EQ(f.Column(r->m_Id, "DIAL_TOTAL"), u"0"_qs);
    CFaxRecord upd = *r;
    upd.m_Status = FAX_STATUS_FAILED;
    const FAX_HEADER h = HeaderOf(upd);
    EXPECT_TRUE(d->OnFaxHeader(0, &h));
    EXPECT_EQ(r->m_Status, FAX_STATUS_MANUAL);
    EXPECT_EQ(f.Column(r->m_Id, "STATUS"), u"9"_qs);
}

TEST_F(SendDispatcherTest, HeaderUpdatesOfOutboxRecords)
{
    struct Case
    {
        WPARAM code;
        int status, dialTotal;
        int wantStatus;
        bool written;
        bool issueKept;
    };
    const Case cases[] = {
        {0, FAX_STATUS_FAILED, 0, FAX_STATUS_MANUAL, true, true},
        {0, FAX_STATUS_FAILED, 2, FAX_STATUS_FAILED, true, true},
        // Stored, so that a fax whose upload never ended is known at the next start.
        {0, FAX_STATUS_UPLOADING, 2, FAX_STATUS_UPLOADING, true, false},
        {777, FAX_STATUS_SENDING, 2, FAX_STATUS_SENDING, false, false},
        {777, FAX_STATUS_WAITING, 2, FAX_STATUS_WAITING, true, true},
        {0, FAX_STATUS_SUCCESS, 2, FAX_STATUS_SUCCESS, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const int id = AddSent(FAX_STATUS_WAITING, 900 + c.status, 3);
        Reload();
        CFaxRecord upd = *ById(id);
        upd.m_Status = c.status;
        upd.m_DialTotal = c.dialTotal;
        upd.m_PageSended = 1;
        upd.m_Issue = u"BUSY"_qs;
        upd.m_SpendTime = 12;
        const FAX_HEADER h = HeaderOf(upd);
        EXPECT_TRUE(d->OnFaxHeader(c.code, &h));
        const CFaxRecord *r = ById(id);
        EXPECT_EQ(r->m_Status, c.wantStatus);
        EXPECT_EQ(r->m_PageSended, 1);
        EXPECT_EQ(r->m_SpendTime, 12);
        EXPECT_EQ(r->m_Issue.isEmpty(), !c.issueKept);
        EXPECT_EQ(f.Column(id, "STATUS"), QString::number(c.written ? c.wantStatus : 5));
    }

    // 999 (stop or retry confirmed) takes the status only.
    const int id = AddSent(FAX_STATUS_WAITING, 55);
    Reload();
    CFaxRecord upd = *ById(id);
    upd.m_Status = FAX_STATUS_STOPPED;
    upd.m_PageSended = 3;
    FAX_HEADER h = HeaderOf(upd);
    EXPECT_TRUE(d->OnFaxHeader(999, &h));
    EXPECT_EQ(ById(id)->m_Status, FAX_STATUS_STOPPED);
    EXPECT_EQ(ById(id)->m_PageSended, 0);
    EXPECT_EQ(f.Column(id, "STATUS"), u"7"_qs);

    // A header of no outbox record belongs to the inbox lists.
    upd.m_TaskId = 4242;
    h = HeaderOf(upd);
    EXPECT_FALSE(d->OnFaxHeader(0, &h));
    EXPECT_TRUE(d->OnFaxHeader(888, nullptr));
}

TEST_F(SendDispatcherTest, OfflineStartMarksTheFaxAndEmptiesTheQueue)
{
    const int a = AddSent(FAX_STATUS_UNSUBMIT, 0);
    const int b = AddSent(FAX_STATUS_UNSUBMIT, 0);
    Reload();
    d->ResetUploadingFaxes();
    EXPECT_EQ(net.uploads.size(), 1u);
    EXPECT_EQ(d->QueueLength(), 1);

    net.online = false;
    d->StartSendFax(ById(b));
    EXPECT_EQ(d->QueueLength(), 0);
    EXPECT_EQ(ById(b)->m_Issue, u"Disconnected from the server."_qs);
    EXPECT_EQ(f.Column(b, "ISSUE"), u"Disconnected from the server."_qs);
    EXPECT_EQ(net.uploads.size(), 1u);

    // Submit offline: only the message.
    f.Select(IDC_LIST_SEND, {f.RowOf(IDC_LIST_SEND, a)});
    EXPECT_TRUE(d->OnCommand(ID_SUBMIT));
    EXPECT_EQ(f.ui.errors.size(), 1);
    EXPECT_TRUE(
        f.ui.errors[0].startsWith(u"Disconnected from the server. Fax(es) can't be sent."_qs));

    // Online again while an upload runs: the submitted fax waits, once; the one under way
    // (a) is not queued behind itself.
    net.online = true;
    f.Select(IDC_LIST_SEND, {f.RowOf(IDC_LIST_SEND, a), f.RowOf(IDC_LIST_SEND, b)});
    d->OnCommand(ID_SUBMIT);
    d->OnCommand(ID_SUBMIT);
    EXPECT_EQ(d->QueueLength(), 1);
    EXPECT_EQ(f.ui.errors.last(), u"Uploading. Please wait for a minute.|Orvane Message"_qs);
}

TEST_F(SendDispatcherTest, AFaxWhoseUploadNeverEndedIsNotUploadedAgain)
{
    // The last session ended while the server owed its verdict on `lost`.
    const int lost = AddSent(FAX_STATUS_UPLOADING, 0);
    const int waiting = AddSent(FAX_STATUS_UNSUBMIT, 0);
    Reload();
    d->ResetUploadingFaxes();
    ASSERT_EQ(net.uploads.size(), 1u);
    EXPECT_EQ(net.uploads[0].id, waiting);
    EXPECT_EQ(ById(lost)->m_Status, FAX_STATUS_FAILED);
    EXPECT_EQ(ById(lost)->m_Issue, u"The server did not confirm the fax"_qs);
    EXPECT_EQ(f.Column(lost, "STATUS"), u"1"_qs);
    EXPECT_EQ(f.Column(lost, "ISSUE"), u"The server did not confirm the fax"_qs);

    // The upload under way is stored as such, and a login meanwhile (a reconnect) leaves it.
    CFaxRecord upd = *ById(waiting);
    upd.m_Status = FAX_STATUS_UPLOADING;
    const FAX_HEADER h = HeaderOf(upd);
    EXPECT_TRUE(d->OnFaxHeader(0, &h));
    EXPECT_EQ(f.Column(waiting, "STATUS"), u"4"_qs);
    d->ResetUploadingFaxes();
    EXPECT_EQ(ById(waiting)->m_Status, FAX_STATUS_UPLOADING);
    EXPECT_EQ(net.uploads.size(), 1u);
    // Its connection ended without a verdict: at the next login it counts as not confirmed.
    d->OnFaxHeader(0, nullptr);
    d->ResetUploadingFaxes();
    EXPECT_EQ(ById(waiting)->m_Status, FAX_STATUS_FAILED);
    EXPECT_EQ(net.uploads.size(), 1u);
}

TEST_F(SendDispatcherTest, ALoginBeforeTheUploadReportedQueuesNothingTwice)
{
    const int sending = AddSent(FAX_STATUS_UNSUBMIT, 0);
    Reload();
    d->ResetUploadingFaxes();
    ASSERT_EQ(net.uploads.size(), 1u);
    EXPECT_EQ(net.uploads[0].id, sending);
    // A reconnect before the upload's first report: the fax under way is not queued behind
    // itself, and its end starts nothing.
    d->ResetUploadingFaxes();
    EXPECT_EQ(d->QueueLength(), 0);
    d->OnFaxHeader(0, nullptr);
    EXPECT_EQ(net.uploads.size(), 1u);
}

TEST_F(SendDispatcherTest, LoginAndStatusPollDuringALongOutboxLoadGoWithoutItsRest)
{
    // The faxes to restart and to poll lie past the first page and the first slice.
    FaxRow sent;
    sent.sender = u"alice"_qs;
    sent.status = FAX_STATUS_SUCCESS;
    sent.taskId = 9;
    f.Add(sent, 1600);
    const int lost = AddSent(FAX_STATUS_UPLOADING, 0);
    const int waiting = AddSent(FAX_STATUS_UNSUBMIT, 0);
    AddSent(FAX_STATUS_WAITING, 3);
    AddSent(FAX_STATUS_SENDING, 4);
    AddSent(FAX_STATUS_WAITING, 5, 3, kBoundId);
    Reload();
    net.bound = {{kBoundId, u"10.0.0.2"_qs}};
    auto loading = [&] { return f.C().IsListLoading(IDC_LIST_SEND); };
    ASSERT_TRUE(loading());
    f.C().OnTimer(TIMER_LOAD_SLICE);
    ASSERT_TRUE(loading());
    ASSERT_LT(f.RowOf(IDC_LIST_SEND, waiting), 0);

    d->ResetUploadingFaxes();
    EXPECT_TRUE(loading());
    ASSERT_EQ(net.uploads.size(), 1u);
    EXPECT_EQ(net.uploads[0].id, waiting);
    EXPECT_EQ(f.Column(lost, "STATUS"), u"1"_qs);
    EXPECT_GE(f.RowOf(IDC_LIST_SEND, waiting), 0);
    EXPECT_GE(f.RowOf(IDC_LIST_SEND, lost), 0);
    // A second login meanwhile queues nothing twice.
    d->ResetUploadingFaxes();
    EXPECT_EQ(d->QueueLength(), 0);
    EXPECT_EQ(net.uploads.size(), 1u);

    // Each server is asked about its faxes, in list order.
    d->OnStatusPoll();
    EXPECT_TRUE(loading());
    ASSERT_EQ(net.commands.size(), 2u);
    EXPECT_EQ(net.commands[0].first, u"10.0.0.1"_qs);
    EXPECT_TRUE(net.commands[0].second.contains(u"<TASK_ID_LIST>4,3</TASK_ID_LIST>"_qs));
    EXPECT_EQ(net.commands[1].first, u"10.0.0.2"_qs);
    EXPECT_TRUE(net.commands[1].second.contains(u"<TASK_ID_LIST>5</TASK_ID_LIST>"_qs));
    EXPECT_EQ(f.clock.timers.value(TIMER_STATUS_POLL), CSendDispatcher::kStatusPollMs);
    // A second poll reads nothing ahead again and asks the same.
    d->OnStatusPoll();
    ASSERT_EQ(net.commands.size(), 4u);
    EXPECT_EQ(net.commands[2].second, net.commands[0].second);

    // The load ends with each fax listed once.
    ExpectOutboxLoadEndsWithEachFaxOnce(1605);
    EXPECT_EQ(net.uploads.size(), 1u);
}

// While a long outbox loads, the server's headers and a fax handed over find their place
// without reading the rest of the list at once.
TEST_F(SendDispatcherTest, HeadersAndHandOversDuringALongOutboxLoadLeaveItRunning)
{
    // The smallest tasks come last in the outbox, past its first page.
    const int failing = AddSent(FAX_STATUS_WAITING, 3);
    const int stopped = AddSent(FAX_STATUS_WAITING, 4);
    FaxRow sent;
    sent.sender = u"alice"_qs;
    sent.status = FAX_STATUS_SUCCESS;
    sent.taskId = 7;
    f.Add(sent, 700);
    Reload();
    auto loading = [&] { return f.C().IsListLoading(IDC_LIST_SEND); };
    ASSERT_TRUE(loading());
    ASSERT_LT(f.RowOf(IDC_LIST_SEND, failing), 0);

    CFaxRecord upd;
    upd.m_Id = failing;
    upd.m_TaskId = 3;
    upd.m_ServerId = kMainId;
    upd.m_Status = FAX_STATUS_FAILED;
    upd.m_DialTotal = 2;
    FAX_HEADER h = HeaderOf(upd);
    EXPECT_TRUE(d->OnFaxHeader(0, &h));
    EXPECT_EQ(f.Column(failing, "STATUS"), QString::number(FAX_STATUS_FAILED));
    const int row = f.RowOf(IDC_LIST_SEND, failing);
    ASSERT_GE(row, 0);
    EXPECT_EQ(f.C().RecordAt(IDC_LIST_SEND, row)->m_Status, FAX_STATUS_FAILED);
    upd.m_Id = stopped;
    upd.m_TaskId = 4;
    upd.m_Status = FAX_STATUS_STOPPED;
    h = HeaderOf(upd);
    EXPECT_TRUE(d->OnFaxHeader(999, &h));
    EXPECT_EQ(f.Column(stopped, "STATUS"), QString::number(FAX_STATUS_STOPPED));
    // A header of no outbox fax looks at the rows not read yet and leaves them.
    upd.m_Id = 0;
    upd.m_TaskId = 4242;
    h = HeaderOf(upd);
    EXPECT_FALSE(d->OnFaxHeader(0, &h));
    ASSERT_EQ(d->SendFaxFiles(HandOverFile(u"0123"_qs)), CSendDispatcher::HandOverTaken);
    ASSERT_EQ(net.uploads.size(), 1u);
    const int handed = net.uploads[0].id;
    EXPECT_EQ(f.RowOf(IDC_LIST_SEND, handed), 0);
    EXPECT_TRUE(loading());

    ExpectOutboxLoadEndsWithEachFaxOnce(703);
    EXPECT_EQ(ById(failing)->m_Status, FAX_STATUS_FAILED);
    EXPECT_EQ(ById(stopped)->m_Status, FAX_STATUS_STOPPED);
}

TEST_F(SendDispatcherTest, ManyFaxesToRestartGoInSlicesInListOrder)
{
    FaxRow waiting;
    waiting.sender = u"alice"_qs;
    waiting.status = FAX_STATUS_UNSUBMIT;
    f.Add(waiting, 150);
    Reload();
    std::vector<int> order;
    for (int i = 0; i < Outbox().GetCount(); ++i)
        order.push_back(Outbox().GetAt(i)->m_Id);

    d->ResetUploadingFaxes();
    ASSERT_EQ(net.uploads.size(), 1u);
    EXPECT_EQ(net.uploads[0].id, order[0]);
    // The rest waits for the next slice, from the timer.
    ASSERT_EQ(f.clock.timers.value(TIMER_RESET_SLICE, -1), 0);
    const int firstSlice = d->QueueLength();
    EXPECT_GT(firstSlice, 0);
    EXPECT_LT(firstSlice, 149);
    // A fax that leaves the outbox before its slice is not restarted.
    CFaxRecord *gone = ById(order[140]);
    ASSERT_TRUE(Outbox().DeleteFax(gone, 1));
    delete gone;
    for (int slice = 0; slice < 10 && f.clock.timers.contains(TIMER_RESET_SLICE); ++slice) {
        // The lists hand the timer on; the frame passes it to the dispatcher.
        f.server.resetSlices = 0;
        f.C().OnTimer(TIMER_RESET_SLICE);
        ASSERT_EQ(f.server.resetSlices, 1);
        d->OnResetSlice();
    }
    EXPECT_FALSE(f.clock.timers.contains(TIMER_RESET_SLICE));
    ASSERT_EQ(d->QueueLength(), 148);
    // The uploads follow in list order.
    for (int n = 1; n < 5; ++n)
        EndUpload();
    ASSERT_EQ(net.uploads.size(), 5u);
    for (int n = 1; n < 5; ++n)
        EXPECT_EQ(net.uploads[size_t(n)].id, order[size_t(n)]);
}

TEST_F(SendDispatcherTest, QueueSkipsFaxesThatLeftTheOutbox)
{
    const int a = AddSent(FAX_STATUS_UNSUBMIT, 0);
    const int b = AddSent(FAX_STATUS_UNSUBMIT, 0);
    const int c = AddSent(FAX_STATUS_UNSUBMIT, 0);
    Reload();
    d->ResetUploadingFaxes();
    ASSERT_EQ(d->QueueLength(), 2);
    // The outbox order decides; the fax queued first leaves the outbox before its turn.
    ASSERT_EQ(Outbox().GetCount(), 3);
    const int first = Outbox().GetAt(0)->m_Id;
    const int last = Outbox().GetAt(2)->m_Id;
    CFaxRecord *gone = Outbox().GetAt(1);
    ASSERT_TRUE(Outbox().DeleteFax(gone, 1));
    delete gone;
    EndUpload();
    ASSERT_EQ(net.uploads.size(), 2u);
    EXPECT_EQ(net.uploads[0].id, first);
    EXPECT_EQ(net.uploads[1].id, last);
    EXPECT_EQ(QList<int>({a, b, c}).count(last), 1);
    // A start that fails leaves nothing running.
    net.uploadStarts = false;
    EndUpload();
    const int e = AddSent(FAX_STATUS_UNSUBMIT, 0);
    Reload();
    d->StartSendFax(ById(e));
    EXPECT_FALSE(d->IsUploading());
    EXPECT_EQ(f.Column(e, "ISSUE"), u"Fax task upload failed"_qs);
}

TEST_F(SendDispatcherTest, AnUploadsEndStartsTheNextFromATimerAndLaterFaxesQueueBehind)
{
    net.bound = {{kBoundId, u"10.0.0.2"_qs}};
    const int a = AddSent(FAX_STATUS_UNSUBMIT, 0);
    const int b = AddSent(FAX_STATUS_UNSUBMIT, 0);
    Reload();
    d->ResetUploadingFaxes();
    ASSERT_EQ(net.uploads.size(), 1u);
    ASSERT_EQ(d->QueueLength(), 1);
    const int first = net.uploads[0].id;
    const int second = first == a ? b : a;

    // The end asks no server anything yet: the next upload waits for its timer.
    net.asked.clear();
    EXPECT_TRUE(d->OnFaxHeader(0, nullptr));
    EXPECT_TRUE(net.asked.isEmpty());
    EXPECT_EQ(net.uploads.size(), 1u);
    EXPECT_EQ(f.clock.timers.value(TIMER_NEXT_UPLOAD, -1), 0);
    // A fax handed over meanwhile goes after the one that waited.
    ASSERT_EQ(d->SendFaxFiles(HandOverFile(u"0456"_qs)), CSendDispatcher::HandOverTaken);
    EXPECT_EQ(net.uploads.size(), 1u);
    int late = 0;
    for (int i = 0; i < Outbox().GetCount(); ++i) {
        if (Outbox().GetAt(i)->m_Phone == u"0456"_qs)
            late = Outbox().GetAt(i)->m_Id;
    }
    ASSERT_NE(late, 0);

    // The lists hand the timer on; the frame passes it to the dispatcher.
    f.C().OnTimer(TIMER_NEXT_UPLOAD);
    EXPECT_EQ(f.server.nextUploads, 1);
    d->OnNextUpload();
    EXPECT_FALSE(f.clock.timers.contains(TIMER_NEXT_UPLOAD));
    ASSERT_EQ(net.uploads.size(), 2u);
    EXPECT_EQ(net.uploads[1].id, second);
    EXPECT_EQ(net.asked, (QStringList{u"10.0.0.1"_qs, u"10.0.0.2"_qs}));
    EndUpload();
    ASSERT_EQ(net.uploads.size(), 3u);
    EXPECT_EQ(net.uploads[2].id, late);
    // With nothing queued, an end arms nothing.
    d->OnFaxHeader(0, nullptr);
    EXPECT_FALSE(f.clock.timers.contains(TIMER_NEXT_UPLOAD));
}

TEST_F(SendDispatcherTest, LeastBusyServerTakesTheUpload)
{
    const SendServer second{kBoundId, u"10.0.0.2"_qs};
    const SendServer third{0xC0A80303u, u"10.0.0.3"_qs};
    struct Case
    {
        std::vector<SendServer> bound;
        QHash<QString, QString> replies;
        QString chosen;
        int asked;
    };
    const Case cases[] = {
        // No bound server: the main server without asking.
        {{}, {}, u"10.0.0.1"_qs, 0},
        {{second, third},
         {{u"10.0.0.1"_qs, BusyReply(1, 8)},
          {u"10.0.0.2"_qs, BusyReply(2, 4)},
          {u"10.0.0.3"_qs, BusyReply(1, 1)}},
         u"10.0.0.3"_qs,
         3},
        // Ties keep the earlier server; a line-less server loses.
        {{second, third},
         {{u"10.0.0.1"_qs, BusyReply(0, 0)},
          {u"10.0.0.2"_qs, BusyReply(1, 3)},
          {u"10.0.0.3"_qs, BusyReply(1, 3)}},
         u"10.0.0.2"_qs,
         3},
        // Silent servers and replies without LINE_TOTAL are skipped.
        {{second, third},
         {{u"10.0.0.2"_qs, u"<FEEDBACK>OK</FEEDBACK><LINE_SEND>9</LINE_SEND>"_qs},
          {u"10.0.0.3"_qs, BusyReply(1, 50)}},
         u"10.0.0.3"_qs,
         3},
        // Nobody answers: the main server.
        {{second}, {}, u"10.0.0.1"_qs, 2},
    };
    for (const Case &c : cases) {
        net.bound = c.bound;
        net.busy = c.replies;
        net.asked.clear();
        EXPECT_EQ(d->QueryServerBusy().name, c.chosen);
        EXPECT_EQ(net.asked.size(), c.asked);
    }
}

TEST_F(SendDispatcherTest, StatusPollAsksEachServerAboutItsFirstTenFaxes)
{
    for (int t = 1; t <= 11; ++t)
        AddSent(t == 3 ? FAX_STATUS_SENDING : t == 4 ? FAX_STATUS_SCHEDULE : FAX_STATUS_WAITING, t);
    AddSent(FAX_STATUS_WAITING, 0);
    AddSent(FAX_STATUS_STOPPED, 20);
    AddSent(FAX_STATUS_UNVERIFY, 21);
    AddSent(FAX_STATUS_WAITING, 30, 3, kBoundId);
    Reload();
    net.bound = {{kBoundId, u"10.0.0.2"_qs}};

    // The first ten of the main server's faxes with a task that waits, sends or is scheduled,
    // in the outbox's order.
    QStringList expected;
    for (int i = 0; i < Outbox().GetCount(); ++i) {
        const int t = Outbox().GetAt(i)->m_TaskId;
        if (t >= 1 && t <= 11 && expected.size() < 10)
            expected << QString::number(t);
    }
    d->OnStatusPoll();
    ASSERT_EQ(net.commands.size(), 2u);
    EXPECT_EQ(net.commands[0].first, u"10.0.0.1"_qs);
    EXPECT_EQ(net.commands[0].second,
              u"<ACTION>GET_SEND_FAX_STATUS</ACTION><TASK_ID_LIST>"_qs + expected.join(u',')
                  + u"</TASK_ID_LIST>"_qs);
    EXPECT_EQ(net.commands[1].first, u"10.0.0.2"_qs);
    EXPECT_TRUE(net.commands[1].second.contains(u"<TASK_ID_LIST>30</TASK_ID_LIST>"_qs));
    EXPECT_EQ(f.clock.timers.value(TIMER_STATUS_POLL), 10000);

    // Not online, an offline login, no main connection: the timer only.
    for (int which = 0; which < 3; ++which) {
        net.commands.clear();
        net.online = which != 0;
        net.offlineLogin = which == 1;
        net.hasMain = which != 2;
        f.clock.timers.clear();
        d->OnStatusPoll();
        EXPECT_TRUE(net.commands.empty());
        EXPECT_EQ(f.clock.timers.value(TIMER_STATUS_POLL), 10000);
    }
}

TEST_F(SendDispatcherTest, StopAndRetryGoToTheFaxesServer)
{
    const int waiting = AddSent(FAX_STATUS_WAITING, 11);
    const int fresh = AddSent(FAX_STATUS_UNSUBMIT, 0);
    const int failed = AddSent(FAX_STATUS_FAILED, 12, 3, kBoundId);
    const int stopped = AddSent(FAX_STATUS_STOPPED, 13, 9);
    const int unknown = AddSent(FAX_STATUS_STOPPED, 14, 9, 0x01010101u);
    Reload();
    net.bound = {{kBoundId, u"10.0.0.2"_qs}};
    f.Select(IDC_LIST_SEND,
             {f.RowOf(IDC_LIST_SEND, waiting),
              f.RowOf(IDC_LIST_SEND, fresh),
              f.RowOf(IDC_LIST_SEND, failed),
              f.RowOf(IDC_LIST_SEND, stopped),
              f.RowOf(IDC_LIST_SEND, unknown)});

    EXPECT_TRUE(d->OnCommand(ID_STOP_SENDING));
    ASSERT_EQ(net.commands.size(), 1u);
    EXPECT_EQ(net.commands[0],
              std::make_pair(u"10.0.0.1"_qs,
                             u"<ACTION>SEND_FAX_PAUSE</ACTION><TASKID>11</TASKID>"_qs));

    net.commands.clear();
    EXPECT_TRUE(d->OnCommand(ID_RETRY));
    QStringList sent;
    for (const auto &[server, request] : net.commands)
        sent << server + u' ' + request;
    sent.sort();
    EXPECT_EQ(sent,
              (QStringList{u"10.0.0.1 <ACTION>SEND_FAX_RETRY</ACTION><TASKID>13</TASKID>"
                           "<RETRY_CNY>5</RETRY_CNY>"_qs,
                           u"10.0.0.2 <ACTION>SEND_FAX_RETRY</ACTION><TASKID>12</TASKID>"
                           "<RETRY_CNY>3</RETRY_CNY>"_qs}));

    // Only while the outbox is shown.
    net.commands.clear();
    f.C().OnCommand(ID_MY_INBOX);
    d->OnCommand(ID_STOP_SENDING);
    d->OnCommand(ID_RETRY);
    EXPECT_TRUE(net.commands.empty());
    EXPECT_FALSE(d->OnCommand(ID_DELETE));
}

TEST_F(SendDispatcherTest, StateReportsAndDistributions)
{
    FaxRow row;
    row.taskId = 70;
    const int inbox = f.Add(row);
    row.taskId = 0;
    const int local = f.Add(row);
    row.taskId = 71;
    row.serverId = 0x01010101u;
    const int foreign = f.Add(row);
    row.taskId = 72;
    row.serverId = kMainId;
    row.remark = QString(300, u'r');
    const int remarked = f.Add(row);
    Reload();
    FaxList &recv = *f.C().GetFaxList(IDC_LIST_RECV);
    auto find = [&](int id) {
        for (int i = 0; i < recv.GetCount(); ++i) {
            if (recv.GetAt(i)->m_Id == id)
                return recv.GetAt(i);
        }
        return static_cast<CFaxRecord *>(nullptr);
    };

    d->ReportFaxState(*find(inbox), u"read"_qs);
    d->ReportFaxState(*find(local), u"read"_qs);
    d->ReportFaxState(*find(foreign), u"read"_qs);
    d->ReportFaxState(*find(remarked), u"nc"_qs);
    ASSERT_EQ(net.commands.size(), 2u);
    EXPECT_EQ(net.commands[0].second,
              u"<ACTION>MODIFY_FAX</ACTION><TASKID>70</TASKID><STATUS>read</STATUS>"
              "<REMARK></REMARK>"_qs);
    EXPECT_EQ(net.commands[1].second,
              u"<ACTION>MODIFY_FAX</ACTION><TASKID>72</TASKID><STATUS>nc</STATUS><REMARK>"_qs
                  + QString(126, u'r') + u"</REMARK>"_qs);

    d->OnDistributed(70, 0);
    d->OnDistributed(0, kMainId);
    EXPECT_EQ(find(inbox)->m_Status, FAX_STATUS_UNREAD);
    d->OnDistributed(70, kMainId);
    EXPECT_EQ(find(inbox)->m_Status, FAX_STATUS_DISTRIBUTED);
    EXPECT_EQ(f.Column(inbox, "STATUS"), u"14"_qs);
}

} // namespace

namespace {

TEST(OcrRemark, KeepsFileNameSafeTextOfTheFirstPart)
{
    struct Case
    {
        QString text, remark;
    };
    const Case cases[] = {
        {u"Invoice 42: due\u3000now"_qs, u"OCR:Invoice42duenow"_qs},
        {u"a\\b/c:d*e?f\"g<h>i|j'k"_qs, u"OCR:abcdefghijk"_qs},
        {QString(40, u'x'), u"OCR:"_qs + QString(32, u'x')},
        // Only the first 128 characters count: what they lose is not filled from behind.
        {QString(120, u' ') + u"abcdefgh"_qs + u"ZZZZ"_qs, u"OCR:abcdefgh"_qs},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CSendDispatcher::OcrRemark(c.text), c.remark);
}

TEST_F(SendDispatcherTest, ReceivedFaxGoesToTheListOfItsReceiver)
{
    struct Case
    {
        QString receiver;
        int isDel;
        int listId;
    };
    const Case cases[] = {
        {u"alice"_qs, 0, IDC_LIST_RECV},
        {u"alice"_qs, 1, IDC_LIST_DELT},
        {u"public"_qs, 0, IDC_LIST_PUB_RECV},
        {u"public"_qs, 1, IDC_LIST_PUB_DELT},
        {u"Alice"_qs, 0, 0},
        {u"bob"_qs, 0, 0},
    };
    int task = 500;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.receiver.toStdString() + std::to_string(c.isDel));
        CFaxRecord r;
        r.m_TaskId = ++task;
        r.m_ServerId = 0xFFFFFFF0u; // above the signed range
        r.m_Receiver = c.receiver;
        r.m_IsDel = c.isDel;
        r.m_FileName = u"in.fax"_qs;
        EXPECT_EQ(d->OnNewRecvFax(HeaderOf(r)), c.listId != 0);
        if (!c.listId)
            continue;
        const CFaxRecord *stored = f.C().GetFaxList(c.listId)->FindByTaskId(task, 0xFFFFFFF0u);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->m_Status, FAX_STATUS_UNREAD);
        EXPECT_GE(f.RowOf(c.listId, stored->m_Id), 0);
    }
}

TEST_F(SendDispatcherTest, AFaxArrivingWhileTheInboxLoadsIsListedAndReadWithoutTheRest)
{
    f.Add(FaxRow{}, 2500);
    Reload();
    ASSERT_TRUE(f.C().IsListLoading(IDC_LIST_RECV));
    int read = 0;
    d->SetAutoRemark([&](const CFaxRecord &) {
        ++read;
        return u"Hello"_qs;
    });
    CFaxRecord fax;
    fax.m_TaskId = 9001;
    fax.m_ServerId = kMainId;
    fax.m_Receiver = u"alice"_qs;
    ASSERT_TRUE(d->OnNewRecvFax(HeaderOf(fax)));
    // Listed at the head and its remark made, the rest of the inbox still to come.
    EXPECT_TRUE(f.C().IsListLoading(IDC_LIST_RECV));
    EXPECT_EQ(read, 1);
    CFaxRecord *stored = f.C().RecordAt(IDC_LIST_RECV, 0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_TaskId, 9001);
    EXPECT_EQ(f.Column(stored->m_Id, "REMARK"), u"OCR:Hello"_qs);
    f.C().OnCommand(ID_MY_INBOX); // shown, it reads on
    for (int slice = 0; slice < 20 && f.clock.timers.contains(TIMER_LOAD_SLICE); ++slice)
        f.C().OnTimer(TIMER_LOAD_SLICE);
    ASSERT_FALSE(f.C().IsListLoading(IDC_LIST_RECV));
    EXPECT_EQ(f.C().Model(IDC_LIST_RECV)->GetItemCount(), 2501);
    EXPECT_EQ(f.RowOf(IDC_LIST_RECV, stored->m_Id), 0);
    EXPECT_EQ(f.C().GetFaxList(IDC_LIST_RECV)->GetCount(), 2501);
}

TEST_F(SendDispatcherTest, FaxesArrivingDuringOcrJoinTheRunningLoop)
{
    std::vector<int> seen;
    int depth = 0, deepest = 0;
    d->SetAutoRemark([&](const CFaxRecord &r) {
        deepest = std::max(deepest, ++depth);
        seen.push_back(r.m_TaskId);
        if (r.m_TaskId == 1) {
            // The OCR dialog's loop delivers the next fax.
            CFaxRecord next;
            next.m_TaskId = 2;
            next.m_ServerId = kMainId;
            next.m_Receiver = u"public"_qs;
            EXPECT_TRUE(d->OnNewRecvFax(HeaderOf(next)));
        }
        --depth;
        return r.m_TaskId == 1 ? u"Hello world"_qs : QString();
    });
    CFaxRecord first;
    first.m_TaskId = 1;
    first.m_ServerId = kMainId;
    first.m_Receiver = u"alice"_qs;
    first.m_Remark = u"old"_qs;
    ASSERT_TRUE(d->OnNewRecvFax(HeaderOf(first)));
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(deepest, 1);
    const CFaxRecord *r = f.C().GetFaxList(IDC_LIST_RECV)->FindByTaskId(1, kMainId);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->m_Remark, u"OCR:Helloworld"_qs);
    EXPECT_EQ(f.Column(r->m_Id, "REMARK"), u"OCR:Helloworld"_qs);
    // No text leaves the remark alone; deleted faxes are not read.
    const CFaxRecord *second = f.C().GetFaxList(IDC_LIST_PUB_RECV)->FindByTaskId(2, kMainId);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->m_Remark.isEmpty());
    CFaxRecord deleted = first;
    deleted.m_TaskId = 3;
    deleted.m_IsDel = 1;
    ASSERT_TRUE(d->OnNewRecvFax(HeaderOf(deleted)));
    EXPECT_EQ(seen.size(), 2u);
}

} // namespace

namespace {

TEST(SentFaxExport, NameFromTheRecordWithSafeComponents)
{
    CFaxRecord r;
    r.m_DateTime = COleDateTime(2024, 3, 5, 14, 7, 9);
    r.m_Sender = u"bob"_qs;
    r.m_Phone = u"0123"_qs;
    r.m_Receiver = u"Anna"_qs;
    struct Case
    {
        SentFaxExportOptions o;
        QString receiver, contact, name;
    };
    const QString stamp = u"20240305140709_From_bob_To_"_qs;
    const Case cases[] = {
        {{true, u"/x"_qs, 0, false, 0}, u"Anna"_qs, {}, u"/x/"_qs + stamp + u"0123(Anna).tif"_qs},
        {{true, u"/x/"_qs, 0, false, 0}, {}, {}, u"/x/"_qs + stamp + u"0123.tif"_qs},
        {{true, u"/x"_qs, 0, true, 1}, {}, {}, u"/x/alice/0123/"_qs + stamp + u"0123.tif"_qs},
        {{true, u"/x"_qs, 0, false, 2},
         {},
         u"Ann Co  "_qs,
         u"/x/Ann Co/"_qs + stamp + u"0123.tif"_qs},
        {{true, u"/x"_qs, 0, false, 2}, {}, {}, u"/x/0123/"_qs + stamp + u"0123.tif"_qs},
        // Names from the fax or the address book never leave the folder.
        {{true, u"/x"_qs, 0, false, 0}, u"A/B"_qs, {}, u"/x/"_qs + stamp + u"0123(A_B).tif"_qs},
        {{true, u"/x"_qs, 0, false, 2}, {}, u".."_qs, u"/x/_/"_qs + stamp + u"0123.tif"_qs},
        {{true, u"/x"_qs, 0, false, 2},
         {},
         u"x/../y\n"_qs,
         u"/x/x_.._y_/"_qs + stamp + u"0123.tif"_qs},
    };
    for (const Case &c : cases) {
        r.m_Receiver = c.receiver;
        EXPECT_EQ(SentFaxExportName(c.o, r, u"alice"_qs, c.contact), c.name);
    }
}

TEST_F(SendDispatcherTest, SentFaxIsExportedAsTiffOrPdf)
{
    TempFolder out;
    QString converted;
    bool converterWorks = true;
    struct Case
    {
        int type;
        bool works;
        QString file; // empty: nothing is exported
        QString key = GetFileCipherKey(u"alice"_qs);
    };
    const Case cases[] = {
        {0, true, u"20260304050607_From_alice_To_0123(Zed).tif"_qs},
        {1, true, u"20260304050607_From_alice_To_0123(Zed).pdf"_qs},
        {1, false, u"20260304050607_From_alice_To_0123(Zed)_PdfErr.tif"_qs},
        // A file of another key decrypts to noise: neither a .tif nor a "_PdfErr.tif" of it.
        {0, true, QString(), u"another account's key"_qs},
        {1, false, QString(), u"another account's key"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type * 10 + c.works);
        QDir(out.path()).removeRecursively();
        QDir().mkpath(out.path());
        const int id = AddSent(FAX_STATUS_SENDING, 60 + c.type + c.works);
        // The outbox's fax file, encrypted with the account's key.
        QByteArray stored = m_plain;
        CFileCipher cipher;
        DWORD length = DWORD(stored.size());
        cipher.Encrypt(reinterpret_cast<unsigned char *>(stored.data()), &length, c.key);
        f.Exec(u"UPDATE FAXLIST SET FILE_NAME='sent.fax' WHERE ID="_qs + QString::number(id));
        QDir().mkpath(f.ProgramFolder() + u"FaxFiles/alice/Send"_qs);
        QFile file(f.ProgramFolder() + u"FaxFiles/alice/Send/sent.fax"_qs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
        file.close();
        f.Open();
        converterWorks = c.works;
        CSendDispatcher::Settings s = SettingsFor(f.ProgramFolder());
        s.autoExport = {true, out.path(), c.type, false, 0};
        if (c.type == 1 && c.works) {
            // The options in force are asked for at the export (the settings dialog changes
            // them while the client runs); the ones given at the start are off.
            const SentFaxExportOptions now = s.autoExport;
            s.currentAutoExport = [now] { return now; };
            s.autoExport.on = false;
        }
        s.toPdf = [&](const QString &tiff, const QString &pdf) {
            converted = tiff;
            if (converterWorks)
                QFile::copy(tiff, pdf);
            return converterWorks;
        };
        d = std::make_unique<CSendDispatcher>(f.C(), net, f.ui, f.clock, s);
        CFaxRecord upd = *ById(id);
        upd.m_Status = FAX_STATUS_SUCCESS;
        const FAX_HEADER h = HeaderOf(upd);
        d->OnFaxHeader(777, &h);
        FireSentFaxWork();
        if (c.file.isEmpty()) {
            EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList());
            continue;
        }
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{c.file});
        EXPECT_EQ(out.read(c.file), m_plain);
    }
}

TEST_F(SendDispatcherTest, SentFaxesAreExportedAndPrintedFromATimerInTheOrderReported)
{
    std::vector<int> ids;
    for (int n = 0; n < 4; ++n)
        ids.push_back(AddSentWithFile(90 + n, m_plain));
    ASSERT_EQ(std::count(ids.begin(), ids.end(), 0), 0);
    f.Open();
    TempFolder out;
    SentFaxExportOptions ex{true, out.path(), 1, false, 0};
    SentFaxPrintOptions print;
    print.on = true;
    print.printerName = u"Office"_qs;
    QStringList events;
    std::function<void()> whilePrinting;
    CSendDispatcher::Settings s = SettingsFor(f.ProgramFolder());
    s.currentAutoExport = [&ex] { return ex; };
    s.currentAutoPrint = [&print] { return print; };
    s.toPdf = [&](const QString &tiff, const QString &pdf) {
        events << QFileInfo(pdf).fileName();
        return QFile::copy(tiff, pdf);
    };
    s.print = [&](const QString &, const QString &printer, const QString &) {
        events << printer;
        if (whilePrinting)
            std::exchange(whilePrinting, nullptr)();
    };
    d = std::make_unique<CSendDispatcher>(f.C(), net, f.ui, f.clock, s);
    const auto reportSent = [&](int id, int minute) {
        CFaxRecord upd = *ById(id);
        upd.m_Status = FAX_STATUS_SUCCESS;
        upd.m_DateTime = COleDateTime(2026, 3, 4, 5, minute, 0);
        const FAX_HEADER h = HeaderOf(upd);
        EXPECT_TRUE(d->OnFaxHeader(777, &h));
    };
    const auto pdf = [](int minute) {
        return u"2026030405"_qs + QString::asprintf("%02d", minute)
               + u"00_From_alice_To_0123(Zed).pdf"_qs;
    };

    // Two reports handled together, the printer changed between them: nothing runs yet, the
    // stored report arms the timer.
    reportSent(ids[0], 1);
    print.printerName = u"Hall"_qs;
    reportSent(ids[1], 2);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(f.clock.timers.value(TIMER_SENT_FAX_WORK, -1), 0);
    EXPECT_EQ(f.Column(ids[0], "STATUS"), QString::number(FAX_STATUS_SUCCESS));
    f.C().OnTimer(TIMER_SENT_FAX_WORK);
    EXPECT_EQ(f.server.sentFaxWorks, 1);

    // The first print runs a loop of its own, which stores a third report and fires the timer
    // again: that fax joins the pass under way, after those before it. Options changed since
    // a report leave what it queued as it was.
    whilePrinting = [&] {
        reportSent(ids[2], 3);
        d->OnSentFaxWork();
    };
    ex.path = out.file(u"later"_qs);
    print.printerName = u"Later"_qs;
    d->OnSentFaxWork();
    EXPECT_EQ(events, (QStringList{pdf(1), u"Office"_qs, pdf(2), u"Hall"_qs, pdf(3), u"Later"_qs}));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), (QStringList{pdf(1), pdf(2)}));
    EXPECT_EQ(QDir(out.file(u"later"_qs)).entryList(QDir::Files), QStringList{pdf(3)});
    EXPECT_FALSE(f.clock.timers.contains(TIMER_SENT_FAX_WORK));
    // Each once.
    d->OnSentFaxWork();
    EXPECT_EQ(events.size(), 6);

    // A sent fax whose timer never came when the client ends is exported and printed then.
    reportSent(ids[3], 4);
    d.reset();
    EXPECT_EQ(events.mid(6), (QStringList{pdf(4), u"Later"_qs}));
}

TEST_F(SendDispatcherTest, AFaxReportedSentMoreThanOnceIsExportedAndPrintedOnce)
{
    struct Report
    {
        WPARAM code;
        int status;
    };
    struct Case
    {
        const char *name;
        std::vector<Report> reports;
    };
    // The upload's last report and the status poll's may both say sent, in either order.
    const Case cases[] = {
        {"777 then 999", {{777, FAX_STATUS_SUCCESS}, {999, FAX_STATUS_SUCCESS}}},
        {"999 then 777", {{999, FAX_STATUS_SUCCESS}, {777, FAX_STATUS_SUCCESS}}},
        {"777 twice", {{777, FAX_STATUS_SUCCESS}, {777, FAX_STATUS_SUCCESS}}},
        {"failed, then sent", {{777, FAX_STATUS_FAILED}, {999, FAX_STATUS_SUCCESS}}},
    };
    std::vector<int> ids;
    for (int n = 0; n < int(std::size(cases)); ++n)
        ids.push_back(AddSentWithFile(120 + n, m_plain));
    ASSERT_EQ(std::count(ids.begin(), ids.end(), 0), 0);
    f.Open();
    TempFolder out;
    int exported = 0;
    int printed = 0;
    CSendDispatcher::Settings s = SettingsFor(f.ProgramFolder());
    s.autoExport = {true, out.path(), 1, false, 0};
    s.currentAutoPrint = [] {
        SentFaxPrintOptions print;
        print.on = true;
        print.printerName = u"Office"_qs;
        return print;
    };
    s.toPdf = [&](const QString &tiff, const QString &pdf) {
        ++exported;
        return QFile::copy(tiff, pdf);
    };
    s.print = [&](const QString &, const QString &, const QString &) { ++printed; };
    d = std::make_unique<CSendDispatcher>(f.C(), net, f.ui, f.clock, s);
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].name);
        exported = printed = 0;
        for (const Report &report : cases[n].reports) {
            CFaxRecord upd = *ById(ids[n]);
            upd.m_Status = report.status;
            const FAX_HEADER h = HeaderOf(upd);
            EXPECT_TRUE(d->OnFaxHeader(report.code, &h));
            FireSentFaxWork();
        }
        EXPECT_EQ(ById(ids[n])->m_Status, FAX_STATUS_SUCCESS);
        EXPECT_EQ(exported, 1);
        EXPECT_EQ(printed, 1);
    }
}

TEST_F(SendDispatcherTest, SentFaxIsPrintedFromATemporaryCopyThatGoes)
{
    const auto encrypted = [](QByteArray bytes, const QString &key) {
        CFileCipher cipher;
        DWORD length = DWORD(bytes.size());
        cipher.Encrypt(reinterpret_cast<unsigned char *>(bytes.data()), &length, key);
        return bytes;
    };
    const QByteArray own = encrypted(m_plain, GetFileCipherKey(u"alice"_qs));
    struct Case
    {
        const char *what;
        bool on;
        QString printer;
        int status;
        std::optional<QByteArray> stored; // the outbox's fax file; none: missing
        bool handedOver;
    };
    const Case cases[] = {
        {"sent", true, u"Office"_qs, FAX_STATUS_SUCCESS, own, true},
        // The options are read at each sent fax: the printer changed meanwhile.
        {"other printer", true, u"Hall"_qs, FAX_STATUS_SUCCESS, own, true},
        // The name goes through as it stands: the printer that cannot open it prints nothing,
        // and the copy goes all the same.
        {"printer gone", true, u"Gone"_qs, FAX_STATUS_SUCCESS, own, true},
        {"off", false, u"Office"_qs, FAX_STATUS_SUCCESS, own, false},
        {"failed", true, u"Office"_qs, FAX_STATUS_FAILED, own, false},
        {"waiting", true, u"Office"_qs, FAX_STATUS_WAITING, own, false},
        {"missing", true, u"Office"_qs, FAX_STATUS_SUCCESS, std::nullopt, false},
        {"empty", true, u"Office"_qs, FAX_STATUS_SUCCESS, QByteArray(), false},
        // Another key turns the file into noise, which is no TIFF.
        {"other key", true, u"Office"_qs, FAX_STATUS_SUCCESS, encrypted(m_plain, u"x"_qs), false},
    };
    const QString send = f.ProgramFolder() + u"FaxFiles/alice/Send/"_qs;
    const QString temp = f.ProgramFolder() + u"Temp/"_qs;
    QDir().mkpath(send);
    std::vector<int> ids;
    for (const Case &c : cases) {
        const int id = AddSent(FAX_STATUS_SENDING, 70 + int(ids.size()));
        const QString name = QString::number(id) + u".fax"_qs;
        f.Exec(u"UPDATE FAXLIST SET FILE_NAME='"_qs + name + u"' WHERE ID="_qs
               + QString::number(id));
        if (c.stored) {
            QFile file(send + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.stored);
        }
        ids.push_back(id);
    }
    f.Open();

    SentFaxPrintOptions options;
    options.driverName = u"Laser driver"_qs;
    struct Printout
    {
        QString path, printer, driver;
        QByteArray bytes;
        QFile::Permissions permissions;
    };
    std::vector<Printout> printed;
    CSendDispatcher::Settings s = SettingsFor(f.ProgramFolder());
    s.currentAutoPrint = [&options] { return options; };
    s.print = [&printed](const QString &path, const QString &printer, const QString &driver) {
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        printed.push_back({path, printer, driver, bytes, file.permissions()});
    };
    d = std::make_unique<CSendDispatcher>(f.C(), net, f.ui, f.clock, s);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        options.on = c.on;
        options.printerName = c.printer;
        printed.clear();
        CFaxRecord upd = *ById(ids[i]);
        upd.m_Status = c.status;
        const FAX_HEADER h = HeaderOf(upd);
        EXPECT_TRUE(d->OnFaxHeader(777, &h));
        FireSentFaxWork();

        ASSERT_EQ(printed.size(), c.handedOver ? 1u : 0u);
        if (c.handedOver) {
            EXPECT_EQ(printed[0].printer, c.printer);
            EXPECT_EQ(printed[0].driver, u"Laser driver"_qs);
            EXPECT_EQ(printed[0].bytes, m_plain);
            EXPECT_TRUE(printed[0].path.startsWith(temp)) << printed[0].path.toStdString();
            const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup
                                              | QFile::ReadOther | QFile::WriteOther;
            EXPECT_FALSE(printed[0].permissions & others);
        }
        // No plain copy stays behind, and the fax and its record are kept.
        EXPECT_EQ(QDir(temp).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(f.Column(ids[i], "STATUS"), QString::number(c.status));
        EXPECT_EQ(QFile::exists(send + QString::number(ids[i]) + u".fax"_qs), bool(c.stored));
    }
}

} // namespace
