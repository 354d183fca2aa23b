/*
 * Joins the distribute dialog to its command connection. The constructor makes the message window,
 * names it as the connection's owner and gives the dialog a function that sends the request. Run()
 * sends it and enters the modal loop, during which WindowProc() turns the connection's messages
 * into calls on the dialog.
 */
#include "DistributeRunner.h"

#include "DistributeDlg.h"

#include "client/admin/CmdConnection.h"
#include "client/session/CmdRequests.h"
#include "client/session/LoginThread.h"
#include "client/session/SendCmdThread.h"

#include <QStringList>

CDistributeRunner::CDistributeRunner(QWidget *parent, std::unique_ptr<ICommandConnection> connection)
    : m_connection(connection ? std::move(connection) : std::make_unique<CCmdConnection>())
{
    // The handle must exist before SetOwner(), which passes it on as the target of the
    // connection's messages.
    CreateHandle(false);
    m_connection->SetOwner(GetSafeHwnd());
    // The connection stays open after the user list: its loss would close the dialog.
    m_connection->SetKeepConnect(true);
    m_dialog = std::make_unique<CDistributeDlg>(
        [this] {
            return m_connection->SendCmd(CmdRequest(QStringLiteral("GET_USER_LIST"))) != FALSE;
        },
        parent);
}

CDistributeRunner::~CDistributeRunner()
{
    // Nothing reaches the dialog once it starts to go.
    DestroyHandle();
    m_connection->Stop(CCmdConnection::kCloseBoundMs);
}

// *receivers is written only on OK. OK with no account chosen also returns false, though it has
// then been overwritten.
bool CDistributeRunner::Run(QString *receivers)
{
    if (!m_dialog->Start())
        return false;
    const bool ok = m_dialog->exec() == QDialog::Accepted;
    m_connection->Stop(CCmdConnection::kCloseBoundMs);
    if (ok)
        *receivers = m_dialog->ReceiverList();
    return ok && !receivers->isEmpty();
}

LRESULT CDistributeRunner::WindowProc(MSG &msg)
{
    switch (msg.message) {
    case WM_USER_LIST_READY: {
        // The payload is owned here and freed at the end of this case. A message without a list
        // gives null, which the dialog treats as a refusal.
        const std::unique_ptr<QStringList> users = msg.payload.Take<QStringList>();
        m_dialog->OnUserList(users.get());
        break;
    }
    case WM_CMD_NETWORK_DATA: // the server refused the list
        m_dialog->OnUserList(nullptr);
        break;
    case WM_CMD_NO_REPLY:
        m_dialog->OnNoReply();
        break;
    case WM_LOGIN_THREAD_LOST:
        m_dialog->OnConnectionClosed();
        break;
    default:
        break;
    }
    return 0;
}
