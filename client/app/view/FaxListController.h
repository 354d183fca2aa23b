#pragma once

#include "client/app/view/FaxFolderStore.h"
#include "client/app/view/LocalDateFormat.h"
#include "client/store/FaxList.h"
#include "common/ReportModel.h"

#include <QHash>
#include <QLocale>
#include <QString>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

class IFaxCommandRouter;
class IFaxListClock;
class IFaxListCommands;
class IFaxListExport;
class IFaxListLauncher;
class IFaxListServer;
class IFaxListUi;
class IListenInRecorder;

// The fax lists of the client's window without their widgets: the six lists of the account
// and the shared box (My Outbox, My Inbox, My Recycle Bin, Public Inbox, Public Recycle Bin,
// one user folder) with a row model each, the list shown, folder switching, the rows of the
// records and their refresh, the context menus and command enabling, the mark-read timer and
// the filing of faxes in user folders. The view forwards clicks, selection changes, keys,
// drags and timers; everything outside the lists is reached through the interfaces.
//
// Every FaxList owns its records. A row keeps only the ID of its record's FAXLIST row and
// finds the record in its list when needed, so a record that leaves its list leaves no
// dangling row data. The user folder shows the records of the two inboxes that are filed in
// it (not copies of them), so a change made in the folder is the change of the inbox record.
class CFaxListController
{
public:
    struct Services
    {
        IFaxListUi *ui = nullptr;
        IFaxListServer *server = nullptr;
        IFaxListLauncher *launcher = nullptr;
        IFaxListCommands *commands = nullptr;
        IFaxListClock *clock = nullptr;
        IListenInRecorder *listenIn = nullptr;
        // Offered every command that the controller does not carry, before `commands`.
        IFaxCommandRouter *router = nullptr;
        IFaxListExport *exporter = nullptr;
    };

    // One entry of a context menu and whether it is offered enabled.
    struct MenuEntry
    {
        UINT id = 0;
        bool enabled = true;
    };
    struct Menu
    {
        UINT resource = 0; // 0: no menu
        std::vector<MenuEntry> entries;
    };

    // programFolder: where the database and the fax files are; installFolder: where its
    // template lies. Each ends in '/'.
    CFaxListController(const Services &services,
                       const QString &programFolder,
                       const QString &installFolder,
                       const QString &userName,
                       int permission);
    ~CFaxListController();
    CFaxListController(const CFaxListController &) = delete;
    CFaxListController &operator=(const CFaxListController &) = delete;

    // Dates in the rows follow this locale (the system's by default).
    void SetLocale(const QLocale &locale) { m_dateFormat = CLocalDateFormat(locale); }

    // The status icons (index = STATUS) of every list.
    void SetStatusIcons(const QList<QIcon> &icons);
    // The column titles' icons (the status column shows the second).
    void SetTitleIcons(const QList<QIcon> &icons);

    // Opens "Fax.fdb" of the program folder (copied from the install folder's template when
    // missing), lists
    // the received faxes a crash left without a row, removes what killed sidecar saves left,
    // and loads the lists. On failure the user is told, the exit is asked for with a nonzero code
    // and false comes back.
    bool OpenDatabase();
    // Columns, rows with progress on the splash, the first status poll; shows the inbox.
    void InitialUpdate();
    // A long list shows its newest rows first: the rest is read in slices on timer
    // TIMER_LOAD_SLICE while the list is shown (a list not shown yet keeps its first page).
    // Whatever needs a whole list (GetFaxList, a sort, an export) reads its rest at once; a
    // new row goes in at the head without waiting for it; a record looked up (FindByTaskId,
    // FindByHeader, the faxes of a user folder, ReadAheadByStatus) is read ahead of the rest;
    // counts and FindTaskIdByFile ask the database about the rows not read yet.
    bool IsListLoading(int listId) const;

    bool IsDistributor() const { return (m_permission & 2) != 0; }
    CReportModel *Model(int listId) const;
    // The list, whole (a load under way is finished first).
    FaxList *GetFaxList(int listId);
    // The list as read so far, to add a record to while it loads (SetListItem gives it its
    // row; the load does not list it again), or to find a record of a row in.
    FaxList *GetLoadingFaxList(int listId) const;
    // The list's record as FaxList's lookups of the same name find it in the whole list,
    // without reading the rest of a list that still loads: a record the load has not read
    // yet is read ahead of it and gets its row after the rows read so far. nullptr for none.
    CFaxRecord *FindByTaskId(int listId, int taskId, uint32_t serverId);
    CFaxRecord *FindByHeader(int listId, const FAX_HEADER *header);
    // The records with one of the statuses (with `server`, those with a task on that server:
    // FaxList::ReadAheadByStatus) among those the list's load has not read yet, at most
    // `limit`, read ahead of it in list order with their rows as above; so the list holds
    // them wherever its load stands. Before the lists have rows the rest of the list is read
    // instead, and nothing comes back.
    std::vector<CFaxRecord *> ReadAheadByStatus(int listId,
                                                const std::vector<int> &statuses,
                                                std::optional<uint32_t> server = std::nullopt,
                                                int limit = INT_MAX);
    // The same in steps (FaxList::ReadAheadByStatus with a cursor); before the lists have
    // rows the cursor ends at once.
    std::vector<CFaxRecord *> ReadAheadByStatus(int listId,
                                                const std::vector<int> &statuses,
                                                int limit,
                                                FaxList::ReadAheadCursor *cursor);
    int CurrentListId() const { return m_curList; }
    int FolderOf(const CFaxRecord &record) const { return m_folders.FolderOf(record.m_Id); }
    QString &OpenFile() { return m_strOpenFile; }

    // Commands: folder switches are handled here, everything else goes to the commands.
    void OnCommand(UINT id);
    // The fax commands come into being after the lists they act on.
    void SetRouter(IFaxCommandRouter *router) { m_s.router = router; }
    // So do the export and print commands, whose print marks act on the lists.
    void SetExporter(IFaxListExport *exporter) { m_s.exporter = exporter; }
    // The recording of a fax's sending (the frame's listen-in window); null: none.
    void SetListenIn(IListenInRecorder *listenIn) { m_s.listenIn = listenIn; }
    void OnFolderSelected(int folderId);
    void ShowCurrentList();

    // Rows.
    void SetListItem(int listId, CFaxRecord *record);
    void FillList(int listId, CFaxRecord *record, bool statusReply);
    void RemoveRow(int listId, const CFaxRecord *record);
    int FindRow(int listId, const CFaxRecord *record) const;
    // The address book changed: every row shows its number's name anew.
    void RefreshContactNames();
    CFaxRecord *RecordAt(int listId, int row) const;
    CFaxRecord *GetSelectedFax(int *row = nullptr) const;
    int GetNewFaxCount() const;
    int GetMyNewFaxCount() const;
    int FindTaskIdByFile(const CFaxRecord &record, uint32_t serverId) const;

    // Mouse and keys.
    void OnClick(int listId, int row);
    // A double click opens the selected fax in the viewer; an unread one is marked read first
    // (locally: the server hears of it when the viewer reports).
    void OnDblClick(int listId);
    void OnItemChanged(int listId, int row, bool selected);
    Menu ContextMenu(int listId, int row);
    bool IsEnabled(UINT id) const;
    bool IsChecked(UINT id) const;
    void UpdateStatusBar();
    void OnTimer(UINT id);

    // Dragging rows of an inbox or the folder list onto a user folder.
    bool BeginDrag(int listId);
    bool IsDragging() const { return m_dragging; }
    bool CanDropOn(int folderId) const;
    // Files every selected record in the folder; their rows leave the list. The number of
    // faxes filed; 0 for a folder that takes no drop.
    int Drop(int folderId);

private:
    // A list's rows take their texts from its records when shown, until a refresh sets them.
    class RowSource final : public IReportCellSource
    {
    public:
        RowSource(const CFaxListController *owner, int listId)
            : m_owner(owner)
            , m_listId(listId)
        {}
        QString CellText(DWORD data, int column) const override;
        int CellImage(DWORD data, int column) const override;

    private:
        const CFaxListController *m_owner;
        int m_listId;
    };
    struct Slot
    {
        int listId;
        FaxList *faxList;
        std::unique_ptr<CReportModel> model;
        std::unique_ptr<RowSource> source;
        // While the list loads: its records before this index have their rows.
        int filled = 0;
    };
    const Slot *FindSlot(int listId) const;
    Slot *FindSlot(int listId);
    // Rows for the records from index `from` on; with progress on the splash.
    void Fill(int listId, int from, bool progress, UINT progressText);
    // Starts the list's load with its first page; the whole list where it cannot page.
    void LoadFirstPage(FaxList &list, FaxList::PagedList which, const QString &account);
    void RecoverStore();
    void LoadSlice();
    // Reads the rest of the list and makes its rows; true when anything was left to read.
    bool FinishLoad(int listId);
    void SetRowCells(int listId, int row, CFaxRecord *record, bool progress);
    // The row of a prepared record: at the end, or at the head of a list still loading.
    void AddRow(int listId, CFaxRecord *record, bool atHead);
    void PrepareRecord(int listId, CFaxRecord *record);
    FaxList *OwnerOf(const CFaxRecord *record);
    // The record of a row (IDC_LIST_FOLDER: of the inboxes and the folder's own list).
    CFaxRecord *RowRecord(int listId, int id) const;
    // A record just read ahead of its list's load: its row, where the list shows it.
    CFaxRecord *ListReadAhead(int listId, CFaxRecord *record);
    // The record that find(list) finds in the list as read so far; else the one that
    // readAhead(list) reads ahead of the load (before the rows are made: found in the whole
    // list).
    template<class Find, class ReadAhead>
    CFaxRecord *FindInList(int listId, Find find, ReadAhead readAhead);
    bool DbFail(const QString &path);

    Services m_s;
    QString m_programFolder;
    QString m_installFolder;
    QString m_userName;
    int m_permission;
    CLocalDateFormat m_dateFormat;

    FaxList m_faxSend, m_faxRecv, m_faxDelt, m_faxPubRecv, m_faxPubDelt, m_faxFolder;
    CFaxFolderStore m_folders;
    std::vector<Slot> m_slots;
    int m_curList;
    int m_shownFolder = 0;
    bool m_dragging = false;
    bool m_rowsMade = false; // InitialUpdate made the rows of the lists
    QString m_strOpenFile;
    // The failure texts that outbox rows showed when they were filled, for the rows that
    // still take their texts from their records: a refresh compares the new text with it.
    QHash<int, QString> m_filledIssues;
};
