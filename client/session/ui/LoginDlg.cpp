#include "LoginDlg.h"

#include "FindRemoteSvrDlg.h"
#include "NearbySvrDlg.h"
#include "client/core/ClientContext.h"
#include "client/session/FindServerById.h"
#include "client/session/LoginThread.h"
#include "client/session/RemoteIp.h"
#include "common/LogFile.h"
#include "common/MD5.h"
#include "common/ui/SelAllEdit.h"
#include "platform/messages/Messages.h"
#include "platform/settings/Registry.h"
#include "platform/text/CrtInt.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr UINT IDS_LOGIN_DENIED = 10002;
constexpr UINT IDS_CAPTION = 10003;
constexpr UINT IDS_SERVER_NOT_FOUND = 10004;
constexpr UINT IDS_ENTER_SERVER = 10048;
constexpr UINT IDS_ENTER_USER = 10049;
constexpr UINT IDS_ENTER_PASSWORD = 10050;
constexpr UINT IDS_NO_OFFLINE_PASSWORD = 10051;
constexpr UINT IDS_CONNECT_FAILED = 51495;
constexpr UINT IDS_SERVER_TOO_OLD = 51497;
constexpr UINT IDS_FIND_LOCAL = 32866;
constexpr UINT IDS_FIND_REMOTE = 32867;

const QString kHiddenPassword = QStringLiteral("******");
constexpr int kLoginPort = 3001;

// "host:port" as every connection splits it: the port sets the offset from 3001.
void SplitAddress(const QString &address, QString *host, int *offset)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    *offset = 0;
    if (colon > 0) {
        *host = address.left(colon);
        const int port = CrtAtoI(QStringView(address).mid(colon + 1));
        if (port > 0)
            *offset = port - kLoginPort;
    } else {
        *host = address;
    }
}

} // namespace

QString CLoginDlg::HistoryFile(const QString &programFolder)
{
    return programFolder + QStringLiteral("login.dat");
}

QString CLoginDlg::SettingsKey()
{
    return QStringLiteral("SOFTWARE\\Quorin\\Orvane\\Settings");
}

CLoginDlg::CLoginDlg(const QString &programFolder, QWidget *parent)
    : QDialog(parent)
    , m_programFolder(programFolder)
{
    setObjectName(QStringLiteral("1011"));
    setWindowTitle(LoadString(IDS_CAPTION));
    m_server = new QComboBox(this);
    m_server->setObjectName(QStringLiteral("1029"));
    m_server->setEditable(true);
    m_user = new QComboBox(this);
    m_user->setObjectName(QStringLiteral("1030"));
    m_user->setEditable(true);
    m_password = new CSelAllEdit(this);
    m_password->setObjectName(QStringLiteral("1031"));
    m_password->setEchoMode(QLineEdit::Password);
    m_remember = new QCheckBox(tr("Remember password"), this);
    m_remember->setObjectName(QStringLiteral("1025"));
    m_offline = new QCheckBox(tr("Offline login"), this);
    m_offline->setObjectName(QStringLiteral("1026"));
    m_auto = new QCheckBox(tr("Login automatically"), this);
    m_auto->setObjectName(QStringLiteral("1192"));
    m_login = new QPushButton(tr("Login"), this);
    m_login->setObjectName(QStringLiteral("1027"));
    m_login->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    m_clearServers = new QPushButton(tr("Clear"), this);
    m_clearServers->setObjectName(QStringLiteral("1068"));
    m_clearUsers = new QPushButton(tr("Clear"), this);
    m_clearUsers->setObjectName(QStringLiteral("1069"));
    m_find = new QPushButton(tr("Find..."), this);
    m_find->setObjectName(QStringLiteral("1210"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Server:"), this), 0, 0);
    grid->addWidget(m_server, 0, 1);
    grid->addWidget(m_find, 0, 2);
    grid->addWidget(m_clearServers, 0, 3);
    grid->addWidget(new QLabel(tr("User name:"), this), 1, 0);
    grid->addWidget(m_user, 1, 1);
    grid->addWidget(m_clearUsers, 1, 3);
    grid->addWidget(new QLabel(tr("Password:"), this), 2, 0);
    grid->addWidget(m_password, 2, 1);
    grid->addWidget(m_remember, 3, 1);
    grid->addWidget(m_auto, 4, 1);
    grid->addWidget(m_offline, 5, 1);
    grid->addWidget(m_login, 6, 2);
    grid->addWidget(m_cancel, 6, 3);
    for (QLabel *label : findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TranslucentBackground);

    m_serverTimer = new QTimer(this);
    m_serverTimer->setSingleShot(true);
    connect(m_serverTimer, &QTimer::timeout, this, &CLoginDlg::OnServerTimeout);
    connect(m_login, &QPushButton::clicked, this, &CLoginDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_clearServers, &QPushButton::clicked, this, &CLoginDlg::OnClearServers);
    connect(m_clearUsers, &QPushButton::clicked, this, &CLoginDlg::OnClearUsers);
    connect(m_auto, &QCheckBox::toggled, this, &CLoginDlg::OnAutoLoginChanged);
    connect(m_remember, &QCheckBox::toggled, this, &CLoginDlg::OnRememberChanged);
    connect(m_user, &QComboBox::activated, this, [this] {
        QMetaObject::invokeMethod(this, &CLoginDlg::OnUserSelected, Qt::QueuedConnection);
    });
    connect(m_user, &QComboBox::editTextChanged, this, [this] {
        // A password belongs to the user it was remembered for.
        if (!m_user->signalsBlocked()) {
            m_password->clear();
            m_strPassword.clear();
        }
    });
    connect(m_find, &QPushButton::clicked, this, [this] {
        QMenu menu(this);
        menu.addAction(LoadString(IDS_FIND_LOCAL), this, &CLoginDlg::FindLocal);
        menu.addAction(LoadString(IDS_FIND_REMOTE), this, &CLoginDlg::FindRemote);
        menu.exec(QCursor::pos());
    });

    CreateHandle(false, this);
    m_socket.SetNotifyWindow(GetSafeHwnd());

    // The remembered servers and logins; the most recent login fills the dialog.
    m_history.Load(HistoryFile(m_programFolder));
    m_server->addItems(m_history.Servers());
    m_server->setCurrentIndex(-1);
    m_user->blockSignals(true);
    for (const CLoginInfo &info : m_history.Logins())
        m_user->addItem(info.m_strUserName);
    if (!m_history.Logins().isEmpty()) {
        const CLoginInfo &first = m_history.Logins().first();
        m_user->setCurrentIndex(0);
        m_server->setEditText(first.m_strServerAddress);
        if (!first.m_strPassword.isEmpty()) {
            m_strPassword = first.m_strPassword;
            m_password->setText(kHiddenPassword);
            m_remember->setChecked(true);
        }
    }
    m_user->blockSignals(false);
    m_auto->setEnabled(m_remember->isChecked());
    DWORD autoLogin = 0;
    if (RegReadDword(RegistryHive::CurrentUser, SettingsKey(), u"AutoLogin", &autoLogin)
        && autoLogin) {
        const QSignalBlocker block(m_auto);
        m_auto->setChecked(true);
    }
    m_logo.load(m_programFolder + QStringLiteral("res/orvane_login.png"));
}

CLoginDlg::~CLoginDlg()
{
    WriteLog(nullptr, u"CLoginDlg::OnDestroy()+++\r\n");
    m_socket.SetNotifyWindow(0);
    DestroyHandle();
    WriteLog(nullptr, u"CLoginDlg::OnDestroy()---\r\n");
}

int CLoginDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CLoginDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    if (m_remember->isChecked() && m_bFirstShow && m_auto->isChecked())
        QMetaObject::invokeMethod(this, &CLoginDlg::OnOK, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(this, &CLoginDlg::OnStart, Qt::QueuedConnection);
}

void CLoginDlg::paintEvent(QPaintEvent *event)
{
    if (!m_logo.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(rect(), m_logo);
    }
    QDialog::paintEvent(event);
}

void CLoginDlg::OnStart()
{
    raise();
    activateWindow();
    if (m_server->currentText().isEmpty()) {
        FindLocal();
        return;
    }
    if (m_user->currentText().isEmpty())
        m_user->setFocus();
    else if (!m_password->text().isEmpty())
        m_login->setFocus();
    else
        m_password->setFocus();
}

void CLoginDlg::OnUserSelected()
{
    CLoginInfo info;
    if (!m_history.FindSavedLogin(m_user->currentText(), &info))
        return;
    m_server->setEditText(info.m_strServerAddress);
    m_strPassword = info.m_strPassword;
    m_remember->setChecked(!info.m_strPassword.isEmpty());
    m_password->setText(info.m_strPassword.isEmpty() ? QString() : kHiddenPassword);
}

void CLoginDlg::ShowBox(UINT id, UINT icon)
{
    MessageBox(GetSafeHwnd(), LoadString(id), LoadString(IDS_CAPTION), MB_OK | icon);
}

void CLoginDlg::EnableControls(bool enable)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_cancel,
                                                       m_remember,
                                                       m_offline,
                                                       m_password,
                                                       m_user,
                                                       m_server,
                                                       m_login,
                                                       m_clearServers,
                                                       m_clearUsers,
                                                       m_find})
        w->setEnabled(enable);
    m_auto->setEnabled(enable && m_remember->isChecked());
}

void CLoginDlg::OnOK()
{
    const QString server = m_server->currentText();
    const QString user = m_user->currentText();
    const QString passwordText = m_password->text();
    if (server.isEmpty()) {
        ShowBox(IDS_ENTER_SERVER, 0);
        return;
    }
    if (user.isEmpty()) {
        ShowBox(IDS_ENTER_USER, 0);
        return;
    }
    if (passwordText.isEmpty()) {
        ShowBox(IDS_ENTER_PASSWORD, 0);
        return;
    }
    const bool typed = passwordText != kHiddenPassword;
    m_strUserName = user;
    m_strServerAddr = server;

    if (m_offline->isChecked()) {
        // The remembered password of the typed user alone opens an offline login, whatever
        // user the dialog showed before.
        CLoginInfo info;
        const QString stored = m_history.FindLatestLogin(user, &info) ? info.m_strPassword
                                                                      : QString();
        if (stored.isEmpty()) {
            ShowBox(IDS_NO_OFFLINE_PASSWORD, MB_ICONERROR);
            return;
        }
        if (typed && MD5String4(passwordText) != stored) {
            ShowBox(IDS_LOGIN_DENIED, MB_ICONERROR);
            return;
        }
        if (user.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0)
            m_nPermission |= 0xF;
        m_strPassword = stored;
        SaveLoginHistory();
        m_bOfflineLogin = true;
        done(QDialog::Accepted);
        return;
    }

    if (typed)
        m_strPassword = MD5String4(passwordText);
    EnableControls(false);

    QString host;
    int offset = 0;
    if (server.toUpper().startsWith(QLatin1String("ORV://"))) {
        const QString id = server.mid(6).toUpper();
        const QString local = m_findServerById ? m_findServerById(id) : FindServerById(id);
        if (!local.isEmpty()) {
            // A server found on the LAN answers at its own ports.
            host = local;
            offset = 0;
        } else {
            const QString answer = m_queryRemoteIP ? m_queryRemoteIP(id) : QueryRemoteIP(id);
            if (answer.isEmpty()) {
                ShowBox(IDS_CONNECT_FAILED, 0);
                EnableControls(true);
                m_server->setFocus();
                return;
            }
            SplitAddress(answer, &host, &offset);
            CLoginThread::SetRemoteAddressFlag(true);
        }
    } else {
        SplitAddress(server, &host, &offset);
    }
    StartLogin(host, offset);
}

void CLoginDlg::StartLogin(const QString &host, int offset)
{
    CLoginThread::SetPortOffset(offset);
    if (m_socket.GetState() != CNetSocket::STATE_NONE)
        m_socket.Close();
    if (!m_socket.Create(CNetSocket::TYPE_TCP, 0)) {
        m_socket.Close();
        EnableControls(true);
        return;
    }
    if (!m_socket.Connect(host, kLoginPort + offset)) {
        m_socket.Close();
        ShowBox(IDS_SERVER_NOT_FOUND, 0);
        EnableControls(true);
        return;
    }
    CLoginThread::SetCachedServerAddress(host);
    m_serverTimer->start(m_nServerTimeoutMs);
}

LRESULT CLoginDlg::WindowProc(MSG &msg)
{
    switch (msg.message) {
    case WM_NET_ON_RECEIVE:
        OnReceive();
        break;
    case WM_NET_ON_CLOSE:
        EnableControls(true);
        break;
    default:
        break;
    }
    return 0;
}

void CLoginDlg::OnReceive()
{
    QString message;
    if (!m_socket.ReadString(message))
        return; // the timer keeps waiting for a whole message
    m_serverTimer->stop();
    const auto value = [&](const char *tag) {
        return CLoginThread::GetValue(message, QString::fromLatin1(tag));
    };
    if (value("SERVICE_NAME") == QLatin1String("ORVANE_LOGIN")) {
        const QString version = value("SWVER");
        if (version.isEmpty()) {
            m_socket.Close();
            ShowBox(IDS_SERVER_TOO_OLD, 0);
            EnableControls(true);
            m_password->setFocus();
            m_password->selectAll();
            return;
        }
        m_dwServerId = CrtStrToUL(value("SERVER_ID"), 16);
        const QString answer = MD5String(value("VERIFY_STRING") + m_strPassword);
        m_socket.SendLine(QStringLiteral("<ACTION>LOGIN</ACTION><USERNAME>%1</USERNAME>"
                                         "<PASSWORD>%2</PASSWORD>")
                              .arg(m_strUserName, answer));
        m_strServerVersion = version.toLower();
        if (m_strServerVersion.startsWith(QLatin1String("ver ")))
            m_strServerVersion.remove(0, 4);
        // The verdict is waited for no longer than the greeting was.
        m_serverTimer->start(m_nServerTimeoutMs);
        return;
    }
    const QString verdict = value("LOGIN_STATE");
    if (verdict == QLatin1String("OK")) {
        m_nPermission = CrtAtoI(value("PERMISSION"));
        m_strExtNum = value("EXT_NUM");
        m_listBoundServers.clear();
        for (const QString &bound : value("BIND").split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            if (bound != m_strServerAddr)
                m_listBoundServers.append(bound);
        }
        ClientContext &context = ClientContext::Instance();
        context.SetServerId(m_dwServerId);
        context.SetServerSoftwareVersion(m_strServerVersion);
        context.SetBoundServerAddresses(m_listBoundServers);
        SaveLoginHistory();
        m_socket.SetNotifyWindow(0);
        m_socket.Close();
        done(QDialog::Accepted);
    } else if (verdict == QLatin1String("DENY")) {
        ShowBox(IDS_LOGIN_DENIED, 0);
        EnableControls(true);
        m_password->setFocus();
        m_password->selectAll();
    }
}

void CLoginDlg::OnServerTimeout()
{
    m_socket.Close();
    ShowBox(IDS_SERVER_NOT_FOUND, 0);
    EnableControls(true);
}

void CLoginDlg::SaveLoginHistory()
{
    m_history.Remember(m_server->currentText(),
                       m_user->currentText(),
                       m_strPassword,
                       m_remember->isChecked());
    m_history.Save(HistoryFile(m_programFolder));
}

void CLoginDlg::OnClearServers()
{
    m_history.ClearServers();
    m_server->clear();
    m_server->setEditText(QString());
    SaveLoginHistory();
}

void CLoginDlg::OnClearUsers()
{
    m_history.ClearLogins();
    const QSignalBlocker block(m_user);
    m_user->clear();
    m_user->setEditText(QString());
    m_strPassword.clear();
    m_password->clear();
    SaveLoginHistory();
}

void CLoginDlg::OnAutoLoginChanged(bool checked)
{
    if (!RegWriteDword(RegistryHive::CurrentUser, SettingsKey(), u"AutoLogin", checked ? 1 : 0)) {
        const QSignalBlocker block(m_auto);
        m_auto->setChecked(false);
    }
}

void CLoginDlg::OnRememberChanged(bool checked)
{
    m_auto->setEnabled(checked);
}

void CLoginDlg::FindLocal()
{
    CNearbySvrDlg dlg(this);
    dlg.SetHandle(GetSafeHwnd());
    if (dlg.DoModal() == IDOK)
        m_server->setEditText(QStringLiteral("ORV://%1").arg(dlg.m_strSvrId));
}

void CLoginDlg::FindRemote()
{
    CFindRemoteSvrDlg dlg(this);
    if (dlg.exec() == QDialog::Accepted && !dlg.m_strSvrAddr.isEmpty())
        m_server->setEditText(QStringLiteral("ORV://%1").arg(dlg.m_strSvrId));
}
