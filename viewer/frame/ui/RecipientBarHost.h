#pragma once

#include "viewer/frame/RecipientBarModel.h"

class CLintrelApp;
class IClientLink;
class QWidget;

// The recipient bar's outside world in the running viewer: the client's user block, the
// account's address book and its recipient picker, the client started through the link.
class CRecipientBarHost : public IRecipientBarHost
{
public:
    CRecipientBarHost(CLintrelApp &app, IClientLink &link, QWidget *window, HWND frame);

    bool ReadUserInfo(QString *account) override;
    QStringList LoadContacts(const QString &account) override;
    bool PickRecipients(const QString &account, QString *picked) override;
    bool StartClient(const QString &parameters, int showCommand) override;
    HWND MainWindow() const override { return m_frame; }
    void SetPendingClientAction(const QString &action) override;

private:
    CLintrelApp &m_app;
    IClientLink &m_link;
    QWidget *m_window;
    HWND m_frame;
};
