#pragma once

#include "client/admin/AdminFrame.h"
#include "client/admin/AdminListView.h"
#include "client/admin/AdminTransfers.h"

#include <QStringList>

#include <functional>

class ISendQueueView : public IAdminListView
{
public:
    static constexpr int kStop = 1204;
    static constexpr int kSelectAll = 1205;
    static constexpr int kRefresh = 1206;
    static constexpr int kView = 1207;

    virtual void SelectAllRows() = 0;
};

struct SendQueueServices
{
    IAdminTransfers *transfers = nullptr;
    // Where the fax to view is downloaded, and where the viewer lies; each ends in '/'.
    QString programFolder;
    QString installFolder;
    CommandConnectionFactory connect;
    // The servers whose receive connection is logged in: the current login's first, then the
    // bound ones.
    std::function<QStringList()> loggedInServers;
    std::function<QString(const QString &serverIdText)> serverById;
    std::function<bool()> connected;
    std::function<bool(const QString &program, const QString &parameters)> launch;
};

// The send queue dialog's logic: GET_SEND_FAX_STATUS "all in queue" to every logged-in server,
// SEND_FAX_PAUSE for the selected rows, viewing a queued fax. Every request goes on a
// connection of its own; records and answers come as 0x5F9 (777 a queued fax, 999 a pause
// answer, 888 a server's end), 0x5F8 when a connection closes.
class CSendQueue
{
public:
    static constexpr WPARAM kRecord = 777;
    static constexpr WPARAM kEnd = 888;
    static constexpr WPARAM kPaused = 999;

    CSendQueue(ISendQueueView &view,
               IAdminMessageSink &boxes,
               SendQueueServices services,
               AdminTimings timings = AdminTimings());

    void OnInitDialog();
    bool OnMessage(MSG &msg);
    void OnRefresh();
    void OnStop();
    void OnSelectAll();
    void OnSelectionChanged();
    void OnView();
    void OnDestroy();

private:
    // True when the request went out.
    bool Send(const QString &server, const QString &request, bool reportFailure);

    ISendQueueView &m_view;
    SendQueueServices m_services;
    CAdminFrame m_frame;
    std::vector<std::unique_ptr<ICommandConnection>> m_connections;
    bool m_closed = false;
};
