#pragma once

#include "client/admin/CommandConnection.h"
#include "platform/messages/MessageWindow.h"

#include <memory>

class CDistributeDlg;
class QWidget;

// The distribute dialog with a command connection of its own: the user list is asked for when
// the dialog opens, the connection's answers (the list, no answer, the connection closed) reach
// the dialog through this window, and the connection is stopped within its bound when the
// dialog is done.
class CDistributeRunner : public CMessageWindow
{
public:
    // connection: null for one to the server of the current login.
    explicit CDistributeRunner(QWidget *parent,
                               std::unique_ptr<ICommandConnection> connection = nullptr);
    ~CDistributeRunner() override;

    // Runs the dialog modally; true with the chosen accounts ("," joined) on OK.
    bool Run(QString *receivers);
    CDistributeDlg &Dialog() { return *m_dialog; }

protected:
    LRESULT WindowProc(MSG &msg) override;

private:
    std::unique_ptr<ICommandConnection> m_connection;
    std::unique_ptr<CDistributeDlg> m_dialog;
};
