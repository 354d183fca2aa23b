#pragma once

#include "client/admin/AdminFrame.h"
#include "client/admin/AdminListView.h"
#include "client/admin/AdminTransfers.h"

#include <QDate>
#include <QStringList>

#include <functional>

struct FAX_HEADER;

// What a search asks for, as the controls hold it.
struct FaxHistoryQuery
{
    int userIndex = -1; // 0 "All Users", 1 "public", then the accounts
    QString userText;
    QDate begin;
    QDate end;
    bool send = true;
    bool receive = true;
    QString number; // the number filter
};

class IFaxHistoryView : public IAdminListView
{
public:
    static constexpr int kUser = 1125;
    static constexpr int kSend = 1129;
    static constexpr int kReceive = 1130;
    static constexpr int kSearch = 1131;
    static constexpr int kView = 1207;
    static constexpr int kDelete = 1128;
    static constexpr int kExport = 1208;

    // The user drop-down's entries; the first selected (none for an empty list).
    virtual void SetUsers(const QStringList &entries) = 0;
    virtual FaxHistoryQuery GetQuery() const = 0;
    // The save dialog of "Export Log"; empty when cancelled.
    virtual QString AskExportPath(const QString &suggestedName) = 0;
    // The report list's text export into the open file.
    virtual bool ExportRows(const QString &path) = 0;
};

// Where the history dialog reaches what lies outside it.
struct FaxHistoryServices
{
    IAdminTransfers *transfers = nullptr;
    // Where the fax to view is downloaded, and where the viewer lies; each ends in '/'.
    QString programFolder;
    QString installFolder;
    // A new connection for a server ("" the current login's).
    CommandConnectionFactory connect;
    // The address of the server with this identifier ("%08X"); empty when the client has none.
    std::function<QString(const QString &serverIdText)> serverById;
    // Whether the client works offline, and whether it has a server connection.
    std::function<bool()> offline;
    std::function<bool()> connected;
    // Starts a program of the install folder with one parameter text.
    std::function<bool(const QString &program, const QString &parameters)> launch;
    // The PC's standard bias in minutes (UTC = local + bias).
    std::function<LONG()> bias;
};

// The fax history dialog's logic: the account list on the member connection (0x6C1), searches
// on connections of their own whose records come as 0x5F9, CSV export, viewing a fax from the
// server's store, and permanent deletion row by row on each row's server.
class CFaxHistory
{
public:
    static constexpr WPARAM kRecord = 777;

    CFaxHistory(IFaxHistoryView &view,
                ICommandConnection &member,
                IAdminMessageSink &boxes,
                FaxHistoryServices services,
                AdminTimings timings = AdminTimings());

    // False when the account list could not be asked for (the dialog does not open).
    bool OnInitDialog();
    bool OnMessage(MSG &msg);
    void OnSearch();
    void OnSelectionChanged();
    void OnSendClicked();
    void OnReceiveClicked();
    void OnView();
    void OnExport();
    void OnDelete();
    void OnDestroy();

    // The GET_SEND_FAX_STATUS request of a search.
    static QString SearchRequest(const FaxHistoryQuery &query, LONG biasMinutes);
    // Whether a record passes the number filter.
    static bool Matches(const FAX_HEADER &record, const QString &filter);

private:
    void TakeRecord(const FAX_HEADER &record);

    IFaxHistoryView &m_view;
    ICommandConnection &m_member;
    FaxHistoryServices m_services;
    CAdminFrame m_frame;
    std::vector<std::unique_ptr<ICommandConnection>> m_searches;
    bool m_closed = false;
};
