/*
 * Answers the recipient bar's questions about the user, the contacts and the client by passing
 * each one to the application object, the contact list, a modal picker or the client link. No
 * answer is kept between calls, and the objects given to the constructor are borrowed, so they
 * have to outlive this one.
 */
#include "RecipientBarHost.h"

#include "viewer/frame/ViewerFrameController.h"

#include "viewer/core/LintrelApp.h"

#include "common/GlobalUserInfo.h"
#include "contacts/ContactList.h"
#include "contacts/ui/SelContactsDlg.h"

#include "platform/ui/MessageBox.h"

#include <QFileInfo>

CRecipientBarHost::CRecipientBarHost(CLintrelApp &app,
                                     IClientLink &link,
                                     QWidget *window,
                                     HWND frame)
    : m_app(app)
    , m_link(link)
    , m_window(window)
    , m_frame(frame)
{}

bool CRecipientBarHost::ReadUserInfo(QString *account)
{
    QByteArray record;
    // On failure the caller's account string is left as it was.
    if (!CLintrelApp::ReadUserInfo(&record))
        return false;
    *account = CGlobalUserInfo::UserName(record);
    return true;
}

QStringList CRecipientBarHost::LoadContacts(const QString &account)
{
    // Only an address book that exists: opening a missing one would create it.
    const QString path = m_app.m_strProgramFolder + QStringLiteral("FaxFiles/") + account
                         + QStringLiteral("/Contacts.dat");
    QStringList contacts;
    if (!QFileInfo::exists(path))
        return contacts;
    CContactList list;
    // A failed Init gives the same empty list as a missing file, and DeInit runs in both outcomes
    // of Init.
    if (list.Init(path))
        list.GetList(contacts);
    list.DeInit();
    return contacts;
}

bool CRecipientBarHost::PickRecipients(const QString &account, QString *picked)
{
    CSelContactsDlg dialog(m_window);
    dialog.sUserName = account;
    // Any result but OK leaves the caller's string untouched.
    if (dialog.DoModal() != IDOK)
        return false;
    *picked = dialog.sRecipients;
    return true;
}

bool CRecipientBarHost::StartClient(const QString &parameters, int showCommand)
{
    return m_link.StartClient(parameters, showCommand);
}

void CRecipientBarHost::SetPendingClientAction(const QString &action)
{
    m_app.m_strPendingClientAction = action;
}
