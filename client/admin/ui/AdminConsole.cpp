#include "AdminConsole.h"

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
#include "client/admin/ui/UploadFileDlg.h"
#include "client/core/ClientContext.h"
#include "platform/kernel/Clock.h"
#include "platform/messages/Messages.h"
#include "platform/ui/StringTable.h"

#include <QProcess>

namespace {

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

CommandConnectionFactory NewConnection()
{
    return [](const QString &address) {
        return std::unique_ptr<ICommandConnection>(std::make_unique<CCmdConnection>(address));
    };
}

// The logged-in server by its identifier text; the bound servers are the client's to add.
QString ServerById(const QString &idText)
{
    const ClientContext &context = ClientContext::Instance();
    const QString own
        = QStringLiteral("%1").arg(context.ServerId(), 8, 16, QLatin1Char('0')).toUpper();
    return idText == own ? context.CurrentServerAddress() : QString();
}

bool Launch(const QString &program, const QString &parameters)
{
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
    Downloader() = std::move(download);
}

int RunAdminCommand(AdminCommand command, QWidget *parent)
{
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
        CConsoleTransfers transfers(parent);
        FaxHistoryServices services;
        services.transfers = &transfers;
        services.programFolder = ClientContext::Instance().ProgramFolder();
        services.connect = NewConnection();
        services.serverById = ServerById;
        services.offline = Offline;
        services.connected = ConnectedToServer;
        services.launch = Launch;
        services.bias = LocalTimeBias;
        CFaxHistoryDlg dialog(parent, std::move(services));
        if (!dialog.Start())
            return IDCANCEL;
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::SendQueue: {
        CConsoleTransfers transfers(parent);
        SendQueueServices services;
        services.transfers = &transfers;
        services.programFolder = ClientContext::Instance().ProgramFolder();
        services.connect = NewConnection();
        services.loggedInServers = [] {
            return ConnectedToServer() ? QStringList{QString()} : QStringList();
        };
        services.serverById = ServerById;
        services.connected = ConnectedToServer;
        services.launch = Launch;
        CSendQueueDlg dialog(parent, std::move(services));
        dialog.Start();
        return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    case AdminCommand::AdvancedParams: {
        CConsoleTransfers transfers(parent);
        CAdvParamDlg dialog(parent, transfers, ClientContext::Instance().ProgramFolder(), Offline);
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
    }
    return IDCANCEL;
}
