#pragma once

#include "client/app/notify/NotifierController.h"

#include <functional>

// The toast's outside world in the program: the account's address book under the program
// folder, the default browser, the process-wide caller strings and the main frame's window.
class CNotifierHost : public INotifierHost
{
public:
    // account: the account logged in now; owner: the main frame's window handle.
    CNotifierHost(QString programFolder,
                  std::function<QString()> account,
                  std::function<HWND()> owner);

    bool OpenContacts(CContactList &list) override;
    void OpenUrl(const QUrl &url) override;
    void SetCallerStrings(const QString &number, const QString &name) override;
    void PostClick(int mode) override;

private:
    QString m_strProgramFolder;
    std::function<QString()> m_account;
    std::function<HWND()> m_owner;
};
