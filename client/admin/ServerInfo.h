#pragma once

#include "client/admin/AdminFrame.h"
#include "client/admin/AdminTimer.h"

#include <QString>

// The ten fields of the server information dialog, "-" until the first answer.
struct ServerInfoFields
{
    QString svrId = QStringLiteral("-");
    QString hwVer = QStringLiteral("-");
    QString biosVer = QStringLiteral("-");
    QString mdmVer = QStringLiteral("-");
    QString osVer = QStringLiteral("-");
    QString swVer = QStringLiteral("-");
    QString buildTime = QStringLiteral("-");
    QString cidType = QStringLiteral("-");
    QString lineStat = QStringLiteral("-");
    QString storage = QStringLiteral("-");
};

class IServerInfoView : public IAdminView
{
public:
    virtual void ShowInfo(const ServerInfoFields &fields) = 0;
};

// The server information dialog's logic: GET_SVR_INFO on timer 888, first after
// firstRequestMs, then refreshMs after each answer. No answer within the plain wait closes the
// dialog; a connection that cannot be started stops the refresh (one box, not one a second).
class CServerInfo
{
public:
    static constexpr UINT_PTR kTimerId = 888;

    CServerInfo(IServerInfoView &view,
                ICommandConnection &connection,
                IAdminMessageSink &boxes,
                IAdminTimer &timer,
                AdminTimings timings = AdminTimings());

    void OnInitDialog();
    void OnTimer(UINT_PTR id);
    // Stops the refresh and the connection (bounded).
    void OnDestroy();

    const ServerInfoFields &Fields() const { return m_fields; }

    // The reply's fields as the dialog shows them.
    static ServerInfoFields ParseReply(const QString &reply);
    // The server's words of LINE_STAT replaced by the user-interface words, in a fixed order,
    // case-sensitively.
    static QString TranslateLineStatus(QString text);

private:
    IServerInfoView &m_view;
    ICommandConnection &m_connection;
    IAdminTimer &m_timer;
    CAdminFrame m_frame;
    ServerInfoFields m_fields;
    bool m_closed = false;
};
