#pragma once

#include "SendConnections.h"
#include "SentFaxExport.h"

#include "client/app/view/FaxListServer.h"
#include "client/store/FaxHeader.h"
#include "client/store/FaxList.h"
#include "platform/base/WinTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_set>

class CFaxListController;
class IFaxListClock;
class IFaxListUi;
class ISendConnections;

// The sending side of the fax lists: it takes a fax that the viewer hands over into My Outbox
// (one record per recipient), uploads the outbox faxes one at a time to the least busy server,
// follows them with the fax headers the connections report and the ten-second status poll, and
// sends the fax commands (stop sending, retry, submit) and the state reports of the lists.
//
// Runs on the thread of the user interface. The send queue holds record IDs, not records, so
// a fax deleted while it waits is simply skipped.
class CSendDispatcher : public IFaxListServer
{
public:
    struct Settings
    {
        // Ends with '/'.
        QString programFolder;
        QString userName;
        // "SendFaxOptions/DialTotal": the most dial attempts a retry asks for; when set, the
        // saved value at each retry (the viewer saves it while the client runs).
        int dialTotal = 5;
        std::function<int()> currentDialTotal;
        // The automatic export of sent faxes, and the TIFF to PDF converter it uses (without
        // one every PDF export ends as the "_PdfErr" copy).
        SentFaxExportOptions autoExport;
        // When set, the options in force at each export (the settings dialog changes them
        // while the client runs); autoExport otherwise.
        std::function<SentFaxExportOptions()> currentAutoExport;
        std::function<bool(const QString &tiff, const QString &pdf)> toPdf;
        // The automatic print of sent faxes, read at each sent fax as the export is (off when
        // unset), and the printer it goes to (nothing is printed without one).
        std::function<SentFaxPrintOptions()> currentAutoPrint;
        SentFaxPrintFunction print;
    };

    CSendDispatcher(CFaxListController &lists,
                    ISendConnections &net,
                    IFaxListUi &ui,
                    IFaxListClock &clock,
                    Settings settings);
    // The sent faxes whose export or print still waits for its timer are worked off here.
    ~CSendDispatcher() override;
    CSendDispatcher(const CSendDispatcher &) = delete;
    CSendDispatcher &operator=(const CSendDispatcher &) = delete;

    // What became of a handed-over fax.
    enum HandOver {
        HandOverIgnored = -1, // no path (an empty or cleared block): the viewer gets no answer
        HandOverRefused = 0,  // the viewer is told that the fax number is invalid
        HandOverTaken = 1,    // the viewer closes
    };
    // Takes the fax file `path` and its sidecar (path + ".ffd") into My Outbox: the file is
    // stored encrypted under a time-stamp name in the account's Send folder with its sidecar,
    // one outbox record is stored and started per recipient, and the viewer's files go. A path
    // shorter than 8 characters is ignored. A file that is missing, no regular file of this
    // user, or without a readable sidecar is refused and left alone; so is a recipient text
    // without a usable number (the user is shown the text).
    HandOver SendFaxFiles(const QString &path);

    // Stop sending, retry and submit; false for any other command.
    bool OnCommand(UINT id);

    // A fax header from a connection (WM_FAX_HEADER: wParam code, lParam the header or none).
    // False when the header names no outbox record and belongs to the inbox lists.
    bool OnFaxHeader(WPARAM code, const FAX_HEADER *header);
    // The server confirmed a distribution (TASK_ID and server identifier).
    void OnDistributed(int taskId, uint32_t serverId);

    // A fax the receive connection reported: stored in the inbox (or recycle bin) of its
    // RECEIVER, the account's or the shared box's; false for any other RECEIVER or when it
    // cannot be stored. With the automatic remark on, it then waits for its OCR remark.
    bool OnNewRecvFax(const FAX_HEADER &header);
    // The automatic OCR remark of received faxes: the recognised text of a fax (empty when
    // none). The OCR may run a dialog whose loop delivers further faxes: those only join the
    // queue that the running loop works off.
    void SetAutoRemark(std::function<QString(CFaxRecord &)> ocr) { m_ocr = std::move(ocr); }
    // "OCR:" and the first 32 characters that are left of the text's first 128 once blanks
    // and the characters a file name cannot hold are gone.
    static QString OcrRemark(const QString &text);

    // Uploads the record now, queues it while an upload runs, or marks it disconnected.
    void StartSendFax(CFaxRecord *record);
    // After the login: every fax still waiting for its upload is started again. A fax whose
    // upload began and never ended (the client ended meanwhile, or the connection went) may be
    // on the server already: it is marked as not confirmed, never uploaded a second time.
    // While My Outbox is still read in slices its faxes of these two states are read ahead of
    // the load in steps (the window does not stop to read the rest of the list); the status
    // poll's faxes are read ahead too. The faxes are gone through in slices (timer TIMER_RESET_SLICE), in list
    // order: those in the outbox when the pass began, each as it is when its slice comes. A
    // login during a pass begins it anew.
    void ResetUploadingFaxes();
    void OnResetSlice() override;
    // The timer that the end of an upload armed (TIMER_NEXT_UPLOAD): the next queued fax goes.
    void OnNextUpload() override;
    // The timer that a fax reported sent armed (TIMER_SENT_FAX_WORK): the automatic exports
    // and prints queued so far run, in the order the reports came, each once.
    void OnSentFaxWork() override;
    // The least busy of the logged-in servers (the main server when no other answers).
    SendServer QueryServerBusy();
    // The TASK_IDs of the server's faxes that are waiting, sending or scheduled: at most ten,
    // in list order, "1,2,3".
    QString PollTaskIds(uint32_t serverId) const;

    // IFaxListServer.
    void ReportFaxState(const CFaxRecord &record, const QString &state) override;
    void OnStatusPoll() override;
    QString ServerAddress() const override;

    bool IsUploading() const { return m_busy > 0; }
    int QueueLength() const { return int(m_queue.size()); }
    QString SendFolder() const;

    static constexpr int kStatusPollMs = 10000;
    static constexpr int kPollTaskIds = 10;
    static constexpr int kResetSliceCost = 2000;
    // The outbox rows that a step of the re-queue reads ahead of the outbox's load.
    static constexpr int kResetAheadRows = 200;

private:
    FaxList &Outbox() const;
    void Enqueue(const CFaxRecord &record);
    // Starts the first queued fax still in the outbox when no upload is under way.
    void StartNextQueued();
    // Retry on faxes the server never confirmed (no TASK_ID): they can be submitted again.
    void ResubmitUnconfirmed();
    // While My Outbox loads: the server's faxes that its status poll names and the load has
    // not read yet are read ahead, as many as the poll still takes (the poll has `polled` of
    // the faxes read so far), and their TASK_IDs join `polled`. False when the read-ahead
    // read the rest of the list instead (the lists had no rows yet).
    bool ReadAheadPolled(uint32_t serverId, QStringList *polled);
    // The TASK_IDs the status poll names for each server, from one pass over the outbox.
    std::vector<QStringList> PolledTaskIds(const std::vector<uint32_t> &servers) const;
    // The servers whose polled faxes among the outbox's rows not read yet are all read ahead.
    std::unordered_set<uint32_t> m_polledAhead;
    // Step after a header changed an outbox record: manual, store, row.
    void AfterHeader(CFaxRecord *record, WPARAM code, bool wasSent);
    // The automatic export or print of a fax reported sent, as the report found it: the fax
    // file, the export's target and type, the print options in force.
    struct SentFaxWork
    {
        enum Kind { Export, Print } kind = Export;
        QString faxPath;
        QString target;
        int type = 0;
        SentFaxPrintOptions print;
    };
    // Queued while the report is handled (inside the lists' write batch, which holds every
    // other writer of the store), run from the timer once it was stored.
    std::deque<SentFaxWork> m_sentWork;
    bool m_sentWorkRunning = false;
    void QueueSentFaxWork(SentFaxWork work);
    void WorkOffSentFaxes();
    template<class Request>
    void SendToSelected(std::initializer_list<int> statuses, Request request);

    CFaxListController &m_lists;
    ISendConnections &m_net;
    IFaxListUi &m_ui;
    IFaxListClock &m_clock;
    Settings m_settings;
    void WorkOffOcrQueue();

    std::deque<int> m_queue;
    std::unordered_set<int> m_queued; // the IDs in m_queue
    int m_busy = 0;
    // The record ID of the upload under way (0: none).
    int m_uploadingId = 0;
    // An upload ended and the next queued one waits for TIMER_NEXT_UPLOAD: a fax started
    // meanwhile queues behind it.
    bool m_nextPending = false;
    // The pass of ResetUploadingFaxes: the IDs of the outbox records, and the next to look at;
    // where its steps through the rows the outbox's load has not read yet stand.
    std::vector<int> m_resetIds;
    std::unordered_set<int> m_resetSeen;
    size_t m_resetNext = 0;
    FaxList::ReadAheadCursor m_resetAhead;
    void AddResetId(int id);
    // Restarts the next record of the pass, or reads the next step ahead; its cost in slice
    // units.
    int ResetNext();
    int ReadAheadResets();
    std::function<QString(CFaxRecord &)> m_ocr;
    // Received faxes waiting for their remark: list and record ID.
    std::deque<std::pair<int, int>> m_ocrQueue;
    bool m_ocrRunning = false;
};
