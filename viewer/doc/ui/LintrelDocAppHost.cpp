/*
 * Answers the document's host calls out of the running application object. Folders, viewer mode
 * and the pending client action are read from or written to its fields on the spot, so no second
 * copy can drift from it. The client is reached in two ways: started as a child process, or posted
 * to through a window looked up anew for each message.
 */
#include "viewer/doc/ui/LintrelDocAppHost.h"

#include "viewer/core/LintrelApp.h"

#include "common/GlobalUserInfo.h"
#include "platform/image/xImage.h"
#include "platform/kernel/ChildProcess.h"
#include "platform/messages/Messages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/widgets/WidgetUi.h"
#include "signatures/ui/SignDlg.h"

CLintrelDocAppHost::CLintrelDocAppHost(CLintrelApp &app)
    : m_app(app)
    , m_pageHost(app)
{}

QString CLintrelDocAppHost::InstallFolder() const
{
    return m_app.m_strInstallFolder;
}

QString CLintrelDocAppHost::ProgramFolder() const
{
    return m_app.m_strProgramFolder;
}

int CLintrelDocAppHost::ViewerMode() const
{
    return m_app.m_nViewerMode;
}

void CLintrelDocAppHost::SetViewerMode(int mode)
{
    m_app.m_nViewerMode = mode;
}

// When no record can be read, *name is left as it was; in the other two cases it is overwritten,
// so the return value has to be checked first.
IDocHost::UserBlock CLintrelDocAppHost::ReadUserBlock(QString *name)
{
    QByteArray record;
    if (!CLintrelApp::ReadUserInfo(&record))
        return UserBlockAbsent;
    *name = CGlobalUserInfo::UserName(record);
    return name->isEmpty() ? UserBlockEmptyName : UserBlockNamed;
}

bool CLintrelDocAppHost::PickSignature(const QString &account, std::unique_ptr<CxImage> *image)
{
    CSignDlg dialog(OwnerWidget(MainWindow()));
    dialog.m_strUserName = account;
    if (dialog.DoModal() != IDOK || !dialog.m_pSelSign)
        return false;
    // The dialog hands the picture over and never frees it.
    image->reset(dialog.m_pSelSign);
    dialog.m_pSelSign = nullptr;
    return true;
}

bool CLintrelDocAppHost::StartClient(const QString &parameters, int showCommand)
{
    ChildProcess client;
    // The program name is appended without a separator, so the install folder string has to end in
    // one.
    return client.StartRaw(m_app.m_strInstallFolder + QStringLiteral("Dunmere"),
                           parameters,
                           showCommand,
                           m_app.m_strInstallFolder);
}

void CLintrelDocAppHost::SetPendingClientAction(const QString &action)
{
    m_app.m_strPendingClientAction = action;
}

bool CLintrelDocAppHost::PostToClient(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The post is queued, so true means that it was accepted, not that the client has acted on it.
    const HWND client = FindTopLevelWindow(kClientUserData);
    return client && IsWindow(client) && PostMessage(client, message, wParam, lParam);
}

void CLintrelDocAppHost::EndPrintedContent()
{
    m_app.EndPrintedContent();
}
