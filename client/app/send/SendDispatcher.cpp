#include "SendDispatcher.h"

#include "FaxNumberParser.h"
#include "SendConnections.h"
#include "ServerBusyScore.h"

#include "client/app/view/FaxListClock.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/app/view/FaxListStrings.h"
#include "client/app/view/FaxListUi.h"
#include "client/core/AppServices.h"
#include "client/session/CmdRequests.h"
#include "client/store/FaxList.h"
#include "common/FileCipher.h"
#include "common/LogFile.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/kernel/WriteAll.h"
#include "platform/ui/StringTable.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

#include <fcntl.h>
#include <unistd.h>

using namespace FaxListIds;

namespace {

constexpr UINT IDS_UPLOAD_FAILED = 10018;
constexpr UINT IDS_UPLOAD_UNCONFIRMED = 102301;
constexpr UINT IDS_UPLOADING_WAIT = 10019;
constexpr UINT IDS_OFFLINE_NO_SEND = 10020;
constexpr UINT IDS_DISCONNECTED = 10021;

// A handed-over path of fewer characters names no fax (an empty or cleared block).
constexpr int kMinHandOverPath = 8;

// Writes the whole of bytes into the open file and commits them to disk.
bool WriteHeld(int fd, const QByteArray &bytes)
{
    return WriteAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
}

// Writes a handed-over fax's sidecar as "<path>.part" and renames it into place once it is on
// the disk. A hand-over cut short leaves its fax beside the ".part" file, as an unfinished
// receive does, and the clearing of unfinished faxes (CRecvFaxStore::RemoveLeftovers) removes
// both once the fax's lock is gone.
bool PlaceSidecar(const QString &folder, const QString &path, const QByteArray &bytes)
{
    const QString part = path + u".part"_qs;
    const int fd = OpenOwnerOnly(part, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        return false;
    const bool written = WriteHeld(fd, bytes);
    ::close(fd);
    if (!written
        || ::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    SyncFolder(folder);
    return true;
}

int StatusOfWord(const QString &word)
{
    static const struct
    {
        const char16_t *word;
        int status;
    } words[] = {{u"nc", 0},
                 {u"unread", 11},
                 {u"read", 12},
                 {u"replyed", 13},
                 {u"forwarded", 14},
                 {u"printed", 15}};
    for (const auto &w : words) {
        if (word == QStringView(w.word))
            return w.status;
    }
    return -1;
}

} // namespace

CSendDispatcher::CSendDispatcher(CFaxListController &lists,
                                 ISendConnections &net,
                                 IFaxListUi &ui,
                                 IFaxListClock &clock,
                                 Settings settings)
    : m_lists(lists)
    , m_net(net)
    , m_ui(ui)
    , m_clock(clock)
    , m_settings(std::move(settings))
{}

CSendDispatcher::~CSendDispatcher()
{
    // The client ends (the window's last reports were stored as it closed): what those found
    // sent is still exported and printed, not dropped.
    if (!m_sentWork.empty())
        WriteLog(nullptr,
                 u"SendDispatcher: %d exports or prints of sent faxes run as the client ends\r\n",
                 int(m_sentWork.size()));
    WorkOffSentFaxes();
}

FaxList &CSendDispatcher::Outbox() const
{
    // As read so far: what is looked up in it is listed already, or read ahead (OnFaxHeader,
    // the re-queue and the status poll).
    return *m_lists.GetLoadingFaxList(IDC_LIST_SEND);
}

QString CSendDispatcher::SendFolder() const
{
    return m_settings.programFolder + u"FaxFiles/"_qs + m_settings.userName + u"/Send/"_qs;
}

// ---- hand-over ----

CSendDispatcher::HandOver CSendDispatcher::SendFaxFiles(const QString &path)
{
    if (path.size() < kMinHandOverPath)
        return HandOverIgnored;

    // The viewer's files are only read here; they go once the outbox holds both copies, so a
    // failure anywhere leaves them as they were (and a second try never encrypts twice).
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.ownerId() != uint(geteuid()))
        return HandOverRefused;
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return HandOverRefused;
    QByteArray bytes = source.readAll();
    source.close();
    const QString sidecarPath = path + u".ffd"_qs;
    QFile sidecar(sidecarPath);
    if (!sidecar.open(QIODevice::ReadOnly))
        return HandOverRefused;
    const QByteArray sidecarBytes = sidecar.readAll();
    sidecar.close();
    FAX_HEADER header;
    QString recipients;
    if (!ParseFaxSidecar(sidecarBytes, &header, &recipients))
        return HandOverRefused;

    CFileCipher cipher;
    DWORD length = DWORD(bytes.size());
    if (!bytes.isEmpty()
        && !cipher.Encrypt(reinterpret_cast<unsigned char *>(bytes.data()),
                           &length,
                           GetFileCipherKey(m_settings.userName)))
        return HandOverRefused;

    const QString folder = SendFolder();
    // The sidecar holds the header and the recipients' numbers: the user's alone, as the fax.
    if (!MakeOwnerOnlyFolder(folder))
        return HandOverRefused;
    int held = -1;
    const QString stamp = MakeUniqueTimeStampName(folder, u".fax"_qs, &held);
    if (stamp.isEmpty())
        return HandOverRefused;
    const QString fileName = stamp + u".fax"_qs;
    const QString target = folder + fileName;
    const QString targetSidecar = target + u".ffd"_qs;
    auto dropTargets = [&] {
        QFile::remove(target);
        QFile::remove(targetSidecar);
    };

    // The fax goes into the file that reserved its name, which stays locked until the sidecar
    // is in place: a receive connection that starts meanwhile clears fax files that are empty
    // and have no sidecar from every fax folder, this one too, but leaves a locked one alone.
    // (Written to a new file renamed over the reservation, the fax could be removed by a pass
    // that had found the reservation empty.) Once the sidecar has its name the folder is
    // flushed, before the viewer's copies go.
    const bool written = WriteHeld(held, bytes)
                         && PlaceSidecar(folder, targetSidecar, sidecarBytes);
    if (!written)
        dropTargets();
    ::close(held);
    if (!written)
        return HandOverRefused;

    CFaxRecord base;
    base.FromHeader(&header);
    base.m_IsDel = 0;
    base.m_Status = FAX_STATUS_UNSUBMIT;
    base.m_FileName = fileName;
    base.m_Sender = m_settings.userName;
    base.m_DateTime = m_clock.Now();
    base.m_Id = 0;
    base.m_TaskId = 0;

    int started = 0;
    auto store = [&](std::unique_ptr<CFaxRecord> record) {
        if (!Outbox().AddSendFax(record.get()))
            return;
        CFaxRecord *stored = record.release();
        m_lists.SetListItem(IDC_LIST_SEND, stored);
        StartSendFax(stored);
        ++started;
    };
    if (base.m_DialTotal == 0) {
        // A fax to be dialled by hand: one record, stored like the others so that its headers
        // find it.
        store(std::make_unique<CFaxRecord>(base));
    } else {
        QString rest = recipients;
        while (!rest.isEmpty()) {
            auto record = std::make_unique<CFaxRecord>(base);
            if (CheckFaxNumber(rest, &record->m_Receiver, &record->m_Phone))
                store(std::move(record));
        }
    }
    if (started == 0) {
        // The viewer keeps its fax, so that the user can mend the number and send again.
        m_ui.ErrorBox(u'"' + recipients + u'"', LoadString(FaxListStrings::IDS_CAPTION));
        dropTargets();
        return HandOverRefused;
    }
    QFile::remove(path);
    QFile::remove(sidecarPath);
    m_lists.OnCommand(ID_MY_OUTBOX);
    return HandOverTaken;
}

// ---- uploads ----

void CSendDispatcher::Enqueue(const CFaxRecord &record)
{
    // The fax under way is not queued behind itself: it would be uploaded a second time.
    if (record.m_Id == m_uploadingId && m_busy > 0)
        return;
    if (m_queued.insert(record.m_Id).second)
        m_queue.push_back(record.m_Id);
}

void CSendDispatcher::StartNextQueued()
{
    FaxList &outbox = Outbox();
    while (m_busy <= 0 && !m_queue.empty()) {
        const int id = m_queue.front();
        m_queue.pop_front();
        m_queued.erase(id);
        CFaxRecord *next = outbox.FindById(id);
        if (!next)
            continue;
        next->m_TaskGroup = uint32_t(m_lists.FindTaskIdByFile(*next, m_net.MainServer().id));
        StartSendFax(next);
        break;
    }
}

void CSendDispatcher::StartSendFax(CFaxRecord *record)
{
    if (!record)
        return;
    FaxList &outbox = Outbox();
    bool inOutbox = record->m_Id != 0 && outbox.FindById(record->m_Id) == record;
    for (int i = 0; i < outbox.GetCount() && !inOutbox && record->m_Id == 0; ++i)
        inOutbox = outbox.GetAt(i) == record;
    if (!m_net.IsOnline()) {
        m_queue.clear();
        m_queued.clear();
        if (inOutbox) {
            record->m_Issue = LoadString(IDS_DISCONNECTED);
            record->m_DateTime = m_clock.Now();
            outbox.UpdateFax(record);
            m_lists.FillList(IDC_LIST_SEND, record, false);
        }
        return;
    }
    if (m_busy > 0 || m_nextPending) {
        Enqueue(*record);
        return;
    }

    // One upload at a time, counted from the question to the servers on: a fax handed over
    // while they answer waits in the queue. The end of the upload (a code 0 header without a
    // block) clears the count and starts the next queued fax.
    m_busy = 1;
    m_uploadingId = record->m_Id;
    const int id = record->m_Id;
    SendServer server = QueryServerBusy();
    // The wait lets the lists change: the record is looked up again.
    if (id != 0) {
        record = outbox.FindById(id);
        inOutbox = record != nullptr;
    } else if (inOutbox) {
        // Not stored yet: it is still the outbox's only while the outbox still holds it.
        inOutbox = false;
        for (int i = 0; i < outbox.GetCount() && !inOutbox; ++i)
            inOutbox = outbox.GetAt(i) == record;
        if (!inOutbox)
            record = nullptr;
    }
    if (record) {
        const SendServer main = m_net.MainServer();
        if (server.id == 0)
            server.id = main.id;
        if (server.name.isEmpty())
            server.name = main.name;
        record->m_TaskGroup = uint32_t(m_lists.FindTaskIdByFile(*record, server.id));
        if (m_net.StartUpload(*record, server.name))
            return;
        record->m_Issue = LoadString(IDS_UPLOAD_FAILED);
        if (inOutbox) {
            outbox.UpdateFax(record);
            m_lists.FillList(IDC_LIST_SEND, record, false);
        }
    }
    // Unless another upload took the turn meanwhile, the next queued fax goes.
    if (m_uploadingId == id) {
        m_busy = 0;
        m_uploadingId = 0;
    }
    StartNextQueued();
}

void CSendDispatcher::OnNextUpload()
{
    m_clock.KillTimer(TIMER_NEXT_UPLOAD);
    m_nextPending = false;
    StartNextQueued();
}

SendServer CSendDispatcher::QueryServerBusy()
{
    SendServer best = m_net.MainServer();
    if (m_net.BoundServerCount() <= 0)
        return best;
    int bestScore = INT_MAX;
    for (const SendServer &server : m_net.LoggedInServers()) {
        const std::optional<QString> reply = m_net.QueryBusy(server.name);
        if (!reply)
            continue;
        const std::optional<ServerBusy> busy = ParseServerBusyReply(*reply);
        if (!busy)
            continue;
        const int score = ServerBusyScore(*busy);
        if (score < bestScore) {
            bestScore = score;
            best = server;
        }
    }
    return best;
}

void CSendDispatcher::ResetUploadingFaxes()
{
    const FaxList &outbox = Outbox();
    m_resetIds.clear();
    m_resetSeen.clear();
    m_resetIds.reserve(size_t(outbox.GetCount()));
    for (int i = 0; i < outbox.GetCount(); ++i)
        AddResetId(outbox.GetAt(i)->m_Id);
    m_resetNext = 0;
    // The outbox's rows not read yet that the pass acts on are read ahead of its load, step
    // by step as the pass comes to them, so that it need not wait for the rest.
    m_resetAhead = {};
    m_resetAhead.end = !m_lists.IsListLoading(IDC_LIST_SEND);
    OnResetSlice();
}

void CSendDispatcher::OnResetSlice()
{
    m_clock.KillTimer(TIMER_RESET_SLICE);
    // A record looked at costs 1, one restarted (its row rewritten, perhaps its upload
    // started) 20, a step read ahead 2 a record: a slice stays within a few milliseconds.
    int budget = kResetSliceCost;
    auto more = [this] { return m_resetNext < m_resetIds.size() || !m_resetAhead.end; };
    while (budget > 0 && more())
        budget -= m_resetNext < m_resetIds.size() ? ResetNext() : ReadAheadResets();
    if (more()) {
        m_clock.SetTimer(TIMER_RESET_SLICE, 0);
        return;
    }
    m_resetIds.clear();
    m_resetSeen.clear();
    m_resetNext = 0;
}

void CSendDispatcher::AddResetId(int id)
{
    if (m_resetSeen.insert(id).second)
        m_resetIds.push_back(id);
}

int CSendDispatcher::ReadAheadResets()
{
    if (m_lists.IsListLoading(IDC_LIST_SEND)) {
        for (CFaxRecord *record :
             m_lists.ReadAheadByStatus(IDC_LIST_SEND,
                                       {FAX_STATUS_UPLOADING, FAX_STATUS_UNSUBMIT},
                                       kResetAheadRows,
                                       &m_resetAhead))
            AddResetId(record->m_Id);
        // A step asked before the lists' rows are made reads the rest of the list instead:
        // then, as when the load ended meanwhile, the pass takes what the list holds.
        if (m_lists.IsListLoading(IDC_LIST_SEND))
            return 2 * kResetAheadRows;
    }
    // The load ended (the outbox was shown): what it read is listed now; faxes added to the
    // outbox since the pass began are not the pass's.
    const FaxList &outbox = Outbox();
    for (int i = 0; i < outbox.GetCount(); ++i) {
        if (!outbox.IsAddedDuringLoad(outbox.GetAt(i)))
            AddResetId(outbox.GetAt(i)->m_Id);
    }
    m_resetAhead.end = true;
    return kResetAheadRows;
}

int CSendDispatcher::ResetNext()
{
    FaxList &outbox = Outbox();
    CFaxRecord *record = outbox.FindById(m_resetIds[m_resetNext++]);
    if (!record)
        return 1;
    if (record->m_Status == FAX_STATUS_UPLOADING && (m_busy <= 0 || record->m_Id != m_uploadingId)) {
        record->m_Status = FAX_STATUS_FAILED;
        record->m_Issue = LoadString(IDS_UPLOAD_UNCONFIRMED);
        outbox.UpdateFax(record);
        m_lists.FillList(IDC_LIST_SEND, record, false);
        return 20;
    }
    if (record->m_Status != FAX_STATUS_UNSUBMIT)
        return 1;
    record->m_Issue.clear();
    record->m_DateTime = m_clock.Now();
    m_lists.FillList(IDC_LIST_SEND, record, false);
    if (m_busy <= 0) {
        m_lists.OnCommand(ID_MY_OUTBOX);
        StartSendFax(record);
    } else {
        Enqueue(*record);
    }
    return 20;
}

// ---- headers from the connections ----

bool CSendDispatcher::OnFaxHeader(WPARAM code, const FAX_HEADER *header)
{
    if (!header) {
        if (code != 0)
            return true;
        // An upload ended: the next queued fax that is still in the outbox goes, but from its
        // own timer. The report may be handled inside a write batch of the lists, and the next
        // upload first asks the servers how busy they are: the batch would hold every other
        // writer of the store (a receive connection storing a fax before it acknowledges it)
        // for that wait. A fax handed over meanwhile queues behind those waiting.
        m_busy = 0;
        m_uploadingId = 0;
        if (!m_queue.empty()) {
            m_nextPending = true;
            m_clock.SetTimer(TIMER_NEXT_UPLOAD, 0);
        }
        return true;
    }

    CFaxRecord update;
    update.FromHeader(header);
    if (code == 999) {
        CFaxRecord *record
            = m_lists.FindByTaskId(IDC_LIST_SEND, update.m_TaskId, ServerIdWord(update.m_ServerId));
        if (record) {
            const bool wasSent = record->m_Status == FAX_STATUS_SUCCESS;
            record->m_Status = update.m_Status;
            record->m_TaskId = update.m_TaskId;
            record->m_ServerId = update.m_ServerId;
            AfterHeader(record, code, wasSent);
        }
        return true;
    }
    CFaxRecord *record = m_lists.FindByHeader(IDC_LIST_SEND, header);
    if (!record)
        return false;
    const bool wasSent = record->m_Status == FAX_STATUS_SUCCESS;
    record->m_TaskId = update.m_TaskId;
    record->m_ServerId = update.m_ServerId;
    record->m_Status = update.m_Status;
    record->m_PageSended = update.m_PageSended;
    record->m_DialTotal = update.m_DialTotal;
    record->m_DialAlready = update.m_DialAlready;
    record->m_Issue = update.m_Issue;
    std::copy(std::begin(update.m_ServerStatus),
              std::end(update.m_ServerStatus),
              std::begin(record->m_ServerStatus));
    record->m_SpendTime = update.m_SpendTime;
    record->m_DateTime = update.m_DateTime;
    AfterHeader(record, code, wasSent);
    return true;
}

void CSendDispatcher::AfterHeader(CFaxRecord *record, WPARAM code, bool wasSent)
{
    if (record->m_Status == FAX_STATUS_FAILED && record->m_DialTotal <= 0)
        record->m_Status = FAX_STATUS_MANUAL;
    const SentFaxExportOptions ex = m_settings.currentAutoExport ? m_settings.currentAutoExport()
                                                                 : m_settings.autoExport;
    // The export runs a converter and the print goes to the print system: both wait, so they
    // run from a timer, once the report is stored. Their names and options are those in force
    // now. A fax is reported sent more than once (the upload's last report, then the status
    // poll's): only the report that finds it sent queues them.
    const bool nowSent = record->m_Status == FAX_STATUS_SUCCESS && !wasSent;
    if (nowSent && ex.on && !ex.path.isEmpty()) {
        const QString contact = ex.subFolder == 2 ? m_ui.FindContactNameByNumber(record->m_Phone)
                                                  : QString();
        SentFaxWork work;
        work.faxPath = record->GetFilePath(m_settings.programFolder, m_settings.userName);
        work.target = SentFaxExportName(ex, *record, m_settings.userName, contact);
        work.type = ex.type;
        QueueSentFaxWork(std::move(work));
    }
    if (nowSent && m_settings.currentAutoPrint) {
        SentFaxWork work;
        work.kind = SentFaxWork::Print;
        work.faxPath = record->GetFilePath(m_settings.programFolder, m_settings.userName);
        work.print = m_settings.currentAutoPrint();
        if (work.print.on)
            QueueSentFaxWork(std::move(work));
    }
    if (record->m_Status == FAX_STATUS_UPLOADING || record->m_Status == FAX_STATUS_SENDING)
        record->m_Issue.clear();
    // An upload under way is stored as such: should the client end before the server's
    // verdict, the next start knows that the fax may be on the server and does not upload it
    // again.
    if (record->m_Status != FAX_STATUS_SENDING)
        Outbox().UpdateFax(record);
    m_lists.FillList(IDC_LIST_SEND, record, code == 777);
}

void CSendDispatcher::QueueSentFaxWork(SentFaxWork work)
{
    m_sentWork.push_back(std::move(work));
    m_clock.SetTimer(TIMER_SENT_FAX_WORK, 0);
}

void CSendDispatcher::OnSentFaxWork()
{
    m_clock.KillTimer(TIMER_SENT_FAX_WORK);
    WorkOffSentFaxes();
}

void CSendDispatcher::WorkOffSentFaxes()
{
    // A print may run a loop of its own that delivers further reports (and this timer): their
    // work only joins the queue that the running pass works off.
    if (m_sentWorkRunning)
        return;
    m_sentWorkRunning = true;
    while (!m_sentWork.empty()) {
        SentFaxWork work = std::move(m_sentWork.front());
        m_sentWork.pop_front();
        if (work.kind == SentFaxWork::Export)
            ExportSentFax(work.target,
                          work.faxPath,
                          m_settings.userName,
                          work.type,
                          m_settings.toPdf);
        else
            PrintSentFax(work.print,
                         work.faxPath,
                         m_settings.userName,
                         m_settings.programFolder,
                         m_settings.print);
    }
    m_sentWorkRunning = false;
}

void CSendDispatcher::OnDistributed(int taskId, uint32_t serverId)
{
    if (taskId == 0 || serverId == 0)
        return;
    for (int listId : {IDC_LIST_PUB_RECV, IDC_LIST_RECV, IDC_LIST_SEND}) {
        FaxList *list = m_lists.GetLoadingFaxList(listId);
        CFaxRecord *record = m_lists.FindByTaskId(listId, taskId, serverId);
        if (!record)
            continue;
        record->m_Status = FAX_STATUS_DISTRIBUTED;
        if (listId != IDC_LIST_SEND)
            list->UpdateFax(record);
        m_lists.FillList(listId, record, false);
        if (m_lists.GetNewFaxCount() <= 0)
            m_ui.ResetTrayIcon();
        return;
    }
}

// ---- received faxes ----

bool CSendDispatcher::OnNewRecvFax(const FAX_HEADER &header)
{
    auto record = std::make_unique<CFaxRecord>();
    record->FromHeader(&header);
    if (record->m_Status == 0)
        record->m_Status = FAX_STATUS_UNREAD;
    int listId = 0;
    if (record->m_Receiver == m_settings.userName)
        listId = record->m_IsDel ? IDC_LIST_DELT : IDC_LIST_RECV;
    else if (record->m_Receiver == u"public")
        listId = record->m_IsDel ? IDC_LIST_PUB_DELT : IDC_LIST_PUB_RECV;
    FaxList *list = listId ? m_lists.GetLoadingFaxList(listId) : nullptr;
    if (!list || !list->AddReceivedFax(record.get()))
        return false;
    CFaxRecord *stored = record.release();
    m_lists.SetListItem(listId, stored);
    if (m_ocr && !stored->m_IsDel) {
        m_ocrQueue.emplace_back(listId, stored->m_Id);
        WorkOffOcrQueue();
    }
    return true;
}

void CSendDispatcher::WorkOffOcrQueue()
{
    if (m_ocrRunning)
        return;
    m_ocrRunning = true;
    while (!m_ocrQueue.empty()) {
        const auto [listId, id] = m_ocrQueue.front();
        // The fax was listed as it arrived, while the list may still be loading: found without
        // reading the rest of the list.
        FaxList *list = m_lists.GetLoadingFaxList(listId);
        CFaxRecord *record = list ? list->FindById(id) : nullptr;
        const QString text = record ? m_ocr(*record) : QString();
        m_ocrQueue.pop_front();
        // The OCR may have let the user delete the fax meanwhile: look it up again.
        record = list ? list->FindById(id) : nullptr;
        if (!record || text.isEmpty())
            continue;
        record->m_Remark = OcrRemark(text);
        // Stored too, so that the remark outlives the session.
        list->UpdateFax(record);
        m_lists.FillList(listId, record, false);
    }
    m_ocrRunning = false;
}

QString CSendDispatcher::OcrRemark(const QString &text)
{
    static const QString dropped = u" \u3000\\/:*?\"<>|'"_qs;
    QString kept;
    for (QChar c : text.left(128)) {
        if (!dropped.contains(c))
            kept += c;
    }
    return u"OCR:"_qs + kept.left(32);
}

// ---- commands ----

template<class Request>
void CSendDispatcher::SendToSelected(std::initializer_list<int> statuses, Request request)
{
    if (m_lists.CurrentListId() != IDC_LIST_SEND)
        return;
    const CReportModel *model = m_lists.Model(IDC_LIST_SEND);
    for (int row = model->GetNextItemByState(RC_ITEM_SELECTED); row >= 0;
         row = model->GetNextItemByState(RC_ITEM_SELECTED, row)) {
        const CFaxRecord *record = m_lists.RecordAt(IDC_LIST_SEND, row);
        // A fax the server never confirmed has no task there to act on.
        if (!record || record->m_TaskId <= 0
            || std::find(statuses.begin(), statuses.end(), record->m_Status) == statuses.end())
            continue;
        const QString address = m_net.ServerAddressById(ServerIdWord(record->m_ServerId));
        if (!address.isEmpty())
            m_net.SendCommand(address, request(*record));
    }
}

void CSendDispatcher::ResubmitUnconfirmed()
{
    if (m_lists.CurrentListId() != IDC_LIST_SEND)
        return;
    const CReportModel *model = m_lists.Model(IDC_LIST_SEND);
    std::vector<CFaxRecord *> chosen;
    for (int row = model->GetNextItemByState(RC_ITEM_SELECTED); row >= 0;
         row = model->GetNextItemByState(RC_ITEM_SELECTED, row)) {
        CFaxRecord *record = m_lists.RecordAt(IDC_LIST_SEND, row);
        if (record && record->m_TaskId <= 0 && record->m_Status == FAX_STATUS_FAILED)
            chosen.push_back(record);
    }
    // The server has no task for such a fax: it waits to be submitted again.
    for (CFaxRecord *record : chosen) {
        record->m_Status = FAX_STATUS_UNSUBMIT;
        record->m_Issue.clear();
        Outbox().UpdateFax(record);
        m_lists.FillList(IDC_LIST_SEND, record, false);
    }
}

bool CSendDispatcher::OnCommand(UINT id)
{
    switch (id) {
    case ID_STOP_SENDING:
        SendToSelected({5, 6, 8, 10},
                       [](const CFaxRecord &r) { return CmdPauseRequest(r.m_TaskId); });
        return true;
    case ID_RETRY: {
        const int dialTotal = m_settings.currentDialTotal ? m_settings.currentDialTotal()
                                                          : m_settings.dialTotal;
        SendToSelected({1, 2, 7}, [dialTotal](const CFaxRecord &r) {
            return CmdRetryRequest(r.m_TaskId, std::min(dialTotal, r.m_DialTotal));
        });
        ResubmitUnconfirmed();
        return true;
    }
    case ID_SUBMIT: {
        if (m_lists.CurrentListId() != IDC_LIST_SEND)
            return true;
        if (!m_net.IsOnline()) {
            m_ui.ErrorBox(LoadString(IDS_OFFLINE_NO_SEND), LoadString(FaxListStrings::IDS_CAPTION));
            return true;
        }
        const CReportModel *model = m_lists.Model(IDC_LIST_SEND);
        std::vector<CFaxRecord *> chosen;
        for (int row = model->GetNextItemByState(RC_ITEM_SELECTED); row >= 0;
             row = model->GetNextItemByState(RC_ITEM_SELECTED, row)) {
            CFaxRecord *record = m_lists.RecordAt(IDC_LIST_SEND, row);
            if (record && record->m_Status == FAX_STATUS_UNSUBMIT)
                chosen.push_back(record);
        }
        bool queued = false;
        for (CFaxRecord *record : chosen) {
            record->m_Issue.clear();
            record->m_DateTime = m_clock.Now();
            if (m_busy > 0) {
                Enqueue(*record);
                queued = true;
            } else {
                StartSendFax(record);
            }
        }
        if (queued)
            m_ui.ErrorBox(LoadString(IDS_UPLOADING_WAIT), LoadString(FaxListStrings::IDS_CAPTION));
        return true;
    }
    default:
        return false;
    }
}

// ---- state reports and the status poll ----

void CSendDispatcher::ReportFaxState(const CFaxRecord &record, const QString &state)
{
    // The lists keep their change whether or not the server confirms it, so the report goes
    // without a wait; the confirmation comes back to the view as a message.
    const int status = StatusOfWord(state);
    if (record.m_TaskId <= 0 || status < 0)
        return;
    const QString address = m_net.ServerAddressById(ServerIdWord(record.m_ServerId));
    if (address.isEmpty())
        return;
    if (const auto request = CmdModifyFaxRequest(record.m_TaskId, status, record.m_Remark))
        m_net.SendCommand(address, *request);
}

QString CSendDispatcher::PollTaskIds(uint32_t serverId) const
{
    return PolledTaskIds({serverId}).front().join(u',');
}

std::vector<QStringList> CSendDispatcher::PolledTaskIds(const std::vector<uint32_t> &servers) const
{
    const FaxList &outbox = Outbox();
    std::vector<QStringList> ids(servers.size());
    size_t full = 0;
    for (int i = 0; i < outbox.GetCount() && full < servers.size(); ++i) {
        const CFaxRecord *r = outbox.GetAt(i);
        if ((r->m_Status != FAX_STATUS_WAITING && r->m_Status != FAX_STATUS_SENDING
             && r->m_Status != FAX_STATUS_SCHEDULE)
            || r->m_TaskId <= 0)
            continue;
        const uint32_t word = ServerIdWord(r->m_ServerId);
        for (size_t s = 0; s < servers.size(); ++s) {
            if (servers[s] == word && ids[s].size() < kPollTaskIds) {
                ids[s] << QString::number(r->m_TaskId);
                if (ids[s].size() == kPollTaskIds)
                    ++full;
            }
        }
    }
    return ids;
}

bool CSendDispatcher::ReadAheadPolled(uint32_t serverId, QStringList *polled)
{
    if (!m_lists.IsListLoading(IDC_LIST_SEND) || m_polledAhead.count(serverId)
        || polled->size() >= kPollTaskIds)
        return true;
    const int wanted = kPollTaskIds - int(polled->size());
    const std::vector<CFaxRecord *> read
        = m_lists.ReadAheadByStatus(IDC_LIST_SEND,
                                    {FAX_STATUS_WAITING, FAX_STATUS_SENDING, FAX_STATUS_SCHEDULE},
                                    serverId,
                                    wanted);
    // The rows not read yet change only once read (a header reads its fax ahead first): when
    // they held fewer than wanted, they hold no more, and the next polls need not ask again.
    if (int(read.size()) < wanted)
        m_polledAhead.insert(serverId);
    if (!m_lists.IsListLoading(IDC_LIST_SEND))
        return false;
    // Those read are appended to the list, after every fax it held, in list order.
    for (const CFaxRecord *r : read)
        *polled << QString::number(r->m_TaskId);
    return true;
}

void CSendDispatcher::OnStatusPoll()
{
    m_clock.KillTimer(TIMER_STATUS_POLL);
    if (!m_net.IsOfflineLogin() && m_net.IsOnline() && m_net.HasMainConnection()) {
        const std::vector<SendServer> servers = m_net.LoggedInServers();
        std::vector<uint32_t> serverIds;
        for (const SendServer &server : servers)
            serverIds.push_back(server.id);
        // The first faxes in list order: those read so far, then those the load has still to
        // come to.
        std::vector<QStringList> polled = PolledTaskIds(serverIds);
        for (size_t s = 0; s < servers.size(); ++s) {
            if (!ReadAheadPolled(servers[s].id, &polled[s]))
                polled = PolledTaskIds(serverIds);
            const QString ids = polled[s].join(u',');
            if (ids.isEmpty())
                continue;
            if (const auto request = CmdSendFaxStatusRequest(ids))
                m_net.SendCommand(servers[s].name, *request);
        }
    }
    m_clock.SetTimer(TIMER_STATUS_POLL, kStatusPollMs);
}

QString CSendDispatcher::ServerAddress() const
{
    return m_net.MainServer().name;
}
