/*
 * Gives the notifier its link to the running program: contacts from the account's file, links
 * through the desktop, and toast clicks as messages posted to the owner window. Account and window
 * are asked for at each call, so a later login counts.
 */
#include "NotifierHost.h"

#include "client/app/notify/CallerStrings.h"
#include "contacts/ContactList.h"
#include "platform/messages/Messages.h"

#include <QDesktopServices>

CNotifierHost::CNotifierHost(QString programFolder,
                             std::function<QString()> account,
                             std::function<HWND()> owner)
    : m_strProgramFolder(std::move(programFolder))
    , m_account(std::move(account))
    , m_owner(std::move(owner))
{}

bool CNotifierHost::OpenContacts(CContactList &list)
{
    const QString account = m_account ? m_account() : QString();
    if (account.isEmpty())
        return false;
    // With folder "C:/Fax/" and account "ann" this opens "C:/Fax/FaxFiles/ann/Contacts.dat"; the
    // folder must end in a slash.
    if (!list.Init(m_strProgramFolder + QStringLiteral("FaxFiles/") + account
                   + QStringLiteral("/Contacts.dat")))
        return false;
    list.GetList(); // 0 for an empty book too: not a failure
    return true;
}

void CNotifierHost::OpenUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

void CNotifierHost::SetCallerStrings(const QString &number, const QString &name)
{
    CCallerStrings::Set(number, name);
}

void CNotifierHost::PostClick(int mode)
{
    // Without a window the click is dropped.
    const HWND owner = m_owner ? m_owner() : HWND(0);
    if (owner)
        PostMessage(owner, CNotifierController::WM_NOTIFIER_CLICKED, WPARAM(mode), 0);
}
