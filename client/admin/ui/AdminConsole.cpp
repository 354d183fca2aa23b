/*
 * Maps each administration command to a dialog, built on the stack and run modally before the call
 * returns. The larger dialogs get their surroundings as callables (new connections, server lookup,
 * online state, program launch), which read the client context and the receive connections when
 * called, so a change while a dialog is open is seen. File transfers go through one adapter, whose
 * download half uses a function registered separately. Only that function and the busy flag of the
 * network settings outlast a command.
 */
#include "AdminConsole.h"

#include "AccountConsole.h"
#include "AdvParamDlg.h"
#include "FaxHistoryDlg.h"
#include "FaxSettingDlg.h"
#include "NetworkSettingDlg.h"
#include "PubSmtpDlg.h"
#include "SendQueueDlg.h"
#include "ServerInfoDlg.h"
#include "SvrBackupDlg.h"
#include "SysUpgradeDlg.h"
#include "TimeSettingDlg.h"

#include "client/admin/AdminStrings.h"
#include "client/admin/CmdConnection.h"
#include "client/admin/ReceiveConnections.h"
#include "client/admin/ui/UploadFileDlg.h"
#include "client/core/ClientContext.h"
#include "platform/kernel/Clock.h"
#include "platform/messages/Messages.h"
#include "platform/ui/StringTable.h"

#include <QProcess>

namespace {

// Returns a reference to the one slot, so the setter and the transfers share it. As a local static
// it is constructed on first use, whatever the initialisation order of other files.
std::function<IAdminTransfers::Result(const ServerDownload &)> &Downloader()
{
    static std::function<IAdminTransfers::Result(const ServerDownload &)> download;
    return download;
}

// The upload dialog of the console and the client's download dialog, each run modally.
class CConsoleTransfers : public IAdminTransfers
{
public:
    explicit CConsoleTransfers(QWidget *parent)
        : m_parent(parent)
    {}
    Result Download(const ServerDownload &download) override
    {
        // Looked up at each download. The test comes first because calling an empty std::function
        // throws.
        return Downloader() ? Downloader()(download) : Failed;
    }
    bool Upload(const UploadFileParams &upload) override
    {
        CUploadFileDlg dialog(upload, m_parent);
        return dialog.exec() == QDialog::Accepted;
    }

private:
    QWidget *m_parent;
};

// Each call of the factory makes a separate connection, which the caller owns.
CommandConnectionFactory NewConnection()
{
    return [](const QString &address) {
        return std::unique_ptr<ICommandConnection>(std::make_unique<CCmdConnection>(address));
    };
}

// Eight upper-case hex digits with leading zeros: 0x1A2B gives "00001A2B". ServerById compares
// texts case-sensitively, so an identifier in another form finds nothing.
QString IdText(DWORD id)
{
    return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper();
}

// A server of the client's by its identifier text: the one logged in to, or a bound one that
// has logged in once.
std::function<QString(const QString &)> ServerById(IReceiveConnections *receivers)
{
    // Keeps the raw pointer, which may be null but must otherwise outlive the callable. The
    // current login is tried first and so wins over a further server with the same identifier; no
    // match gives a null string.
    return [receivers](const QString &idText) {
        const ClientContext &context = ClientContext::Instance();
        if (idText == IdText(context.ServerId()))
            return context.CurrentServerAddress();
        if (receivers) {
            for (const IReceiveConnections::State &s : receivers->Further()) {
                // Identifier 0 is passed over, or the text "00000000" would match the first server
                // that has none yet.
                if (s.serverId != 0 && idText == IdText(s.serverId))
                    return s.address;
            }
        }
        return QString();
    };
}

// The servers whose receive connection is logged in: the current login's ("") first.
std::function<QStringList()> LoggedInServers(IReceiveConnections *receivers)
{
    return [receivers] {
        QStringList servers;
        // State 2 is a logged-in receive connection. Without receive connections the client
        // context's own connected flag decides.
        const bool main = receivers ? receivers->Main().state == 2
                                    : ClientContext::Instance().Connected();
        // Being offline removes only the current login's entry; further servers are still judged
        // by their own state.
        if (main && !ClientContext::Instance().Offline())
            servers << QString();
        if (receivers) {
            for (const IReceiveConnections::State &s : receivers->Further()) {
                if (s.state == 2)
                    servers << s.address;
            }
        }
        return servers;
    };
}

bool Launch(const QString &program, const QString &parameters)
{
    // The parameters travel as one argument, not split at spaces. The result tells whether the
    // program started; nothing waits for it to end.
    return QProcess::startDetached(program, {parameters});
}

bool ConnectedToServer()
{
    return ClientContext::Instance().Connected() && !ClientContext::Instance().Offline();
}

bool Offline()
{
    return ClientContext::Instance().Offline();
}

} // namespace

void SetAdminDownloader(std::function<IAdminTransfers::Result(const ServerDownload &)> download)
{
    // Replaces the earlier function; an empty one makes downloads fail again.
    Downloader() = std::move(download);
}

int RunAdminCommand(AdminCommand command, QWidget *parent, IReceiveConnections *receivers)
{
    // Tested once, before a dialog is built. Backup/restore passes this test and gets the Offline
    // callable instead, to ask for itself.
    if (command != AdminCommand::BackupRestore && ClientContext::Instance().Offline()) {
        MessageBox(0, LoadString(IDS_OFFLINE), LoadString(IDS_ADMIN_CAPTION), MB_OK);
        return IDCANCEL;
    }
    switch (command) {
    case AdminCommand::ServerInfo: {
        CServerInfoDlg dialog(parent);
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::PublicSmtp: {
        CPubSmtpDlg dialog(parent);
        // The settings load before the dialog shows; without them it does not open.
        if (!dialog.Load())
            return IDCANCEL;
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::SystemUpgrade: {
        CSysUpgradeDlg dialog(parent);
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::NetworkSettings: {
        // Hidden until the server's settings are in: meanwhile no second console dialog.
        static bool running = false;
        // The flag is static because a second command can arrive while the first call is still
        // inside Run(). Every path after setting it must clear it, or the dialog could not be
        // opened again until the client restarts.
        if (running)
            return IDCANCEL;
        running = true;
        CNetworkSettingDlg dialog(parent);
        const int result = dialog.Run();
        running = false;
        return result;
    }
    case AdminCommand::FaxSettings: {
        CFaxSettingDlg dialog(parent);
        // Line 1 loads before the dialog shows; without it the dialog does not open.
        if (!dialog.Load())
            return IDCANCEL;
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::TimeSettings: {
        CTimeSettingDlg dialog(parent);
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::FaxHistory: {
        // Declared before the dialog so that it is destroyed after it: the services carry only its
        // address.
        CConsoleTransfers transfers(parent);
        FaxHistoryServices services;
        services.transfers = &transfers;
        services.programFolder = ClientContext::Instance().ProgramFolder();
        services.installFolder = ClientContext::Instance().InstallFolder();
        services.connect = NewConnection();
        services.serverById = ServerById(receivers);
        services.offline = Offline;
        services.connected = ConnectedToServer;
        services.launch = Launch;
        services.bias = LocalTimeBias;
        CFaxHistoryDlg dialog(parent, std::move(services));
        // A false result ends the command before anything is shown by exec().
        if (!dialog.Start())
            return IDCANCEL;
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::SendQueue: {
        CConsoleTransfers transfers(parent);
        SendQueueServices services;
        services.transfers = &transfers;
        services.programFolder = ClientContext::Instance().ProgramFolder();
        services.installFolder = ClientContext::Instance().InstallFolder();
        services.connect = NewConnection();
        // Unlike the fax history, the queue also gets the list of logged-in servers, where an
        // empty string stands for the current login.
        services.loggedInServers = LoggedInServers(receivers);
        services.serverById = ServerById(receivers);
        services.connected = ConnectedToServer;
        services.launch = Launch;
        CSendQueueDlg dialog(parent, std::move(services));
        dialog.Start();
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::AdvancedParams: {
        CConsoleTransfers transfers(parent);
        CAdvParamDlg dialog(parent, transfers, ClientContext::Instance().ProgramFolder(), Offline);
        // The logic is initialised by hand here, ahead of exec().
        dialog.Logic().OnInitDialog();
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::BackupRestore: {
        CConsoleTransfers transfers(parent);
        CSvrBackupDlg dialog(parent,
                             transfers,
                             NewConnection(),
                             ClientContext::Instance().ProgramFolder(),
                             Offline);
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::UserAccounts:
    case AdminCommand::ServerBinding:
    case AdminCommand::ChangePassword:
        // The account dialogs need the receive connections by reference, so a null pointer opens
        // nothing and counts as cancelled.
        return receivers ? RunAccountCommand(command, parent, *receivers) : IDCANCEL;
    }
    // Reached only by a value that matches no case.
    return IDCANCEL;
}
