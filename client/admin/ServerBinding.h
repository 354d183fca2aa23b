#pragma once

#include "client/admin/AdminFrame.h"
#include "client/admin/AdminTimer.h"
#include "client/admin/ReceiveConnections.h"

#include <QList>
#include <QString>
#include <QStringList>

// One row of the binding list.
struct BindRow
{
    QString address;
    QString serverId; // "%08X", empty while unknown
    QString status;   // "Connected" or "Not connected"
};

class IServerBindingView : public IAdminView
{
public:
    // Control ids (their object names).
    static constexpr int kList = 1210;
    static constexpr int kAddress = 1211;
    static constexpr int kAdd = 1212;
    static constexpr int kRemove = 1213;
    static constexpr int kRefresh = 1214;

    virtual void ShowRows(const QList<BindRow> &rows) = 0;
    // The selected row; -1 for none.
    virtual int SelectedRow() const = 0;
    virtual QString AddressText() const = 0;
};

// The server binding dialog: the servers bound to the one logged in to (GET_SERVER_BIND, a
// plain wait; no answer closes the dialog), bindings added and removed with SET_SERVER_BIND,
// and the client's receive-fax connection to each bound server started or stopped to match.
class CServerBinding
{
public:
    static constexpr UINT_PTR kTimerId = 888;
    // The refresh after a binding was added: the new connection has had time to log in.
    static constexpr UINT kAfterAddMs = 5000;
    // The bound of a removed server's receive connection.
    static constexpr DWORD kStopRecvMs = 1000;

    CServerBinding(IServerBindingView &view,
                   ICommandConnection &connection,
                   IAdminMessageSink &boxes,
                   IAdminTimer &timer,
                   IReceiveConnections &receivers,
                   AdminTimings timings = AdminTimings());

    void OnInitDialog();
    void OnTimer(UINT_PTR id);
    void OnRefresh();
    void OnAdd();
    void OnRemove();
    void OnSelChange();
    // WM_LOGIN_THREAD_LOST enables "Refresh". True when handled.
    bool OnMessage(const MSG &msg);
    void OnDestroy();

    const QList<BindRow> &Rows() const { return m_rows; }

    // The addresses of a BIND value: leading "|" stripped, split at "|", empty pieces and the
    // main server's own address left out.
    static QStringList ParseBind(const QString &bind, const QString &mainAddress);
    // BIND of a list of addresses: each followed by "|", the last "|" removed.
    static QString BuildBind(const QStringList &addresses);
    // An address that can go into BIND: not empty, and no "|" (which would split it into two
    // bindings on the server) and no "<" or ">" (which would break the request).
    static bool IsBindableAddress(const QString &address);

private:
    BindRow MakeRow(const QString &address) const;
    QStringList BoundAddresses(int skipRow) const;
    void Show() { m_view.ShowRows(m_rows); }
    AdminReply SendBind(const QStringList &addresses);

    IServerBindingView &m_view;
    ICommandConnection &m_connection;
    IAdminTimer &m_timer;
    IReceiveConnections &m_receivers;
    CAdminFrame m_frame;
    QList<BindRow> m_rows;
    bool m_closed = false;
};
