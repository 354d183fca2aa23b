/*
 * Shows the login fields and leaves the login itself to a CLoginController, which sees the dialog
 * as an ILoginView: GetForm hands it the fields, and the other view methods show messages, lock
 * the controls and move the focus. The constructor builds the widgets first, then the controller,
 * then fills in the history, since both the handlers and the controller work on the widgets. The
 * first show queues either an automatic login or the choice of focus. LoginDone copies the results
 * into the public fields before it ends the modal loop that DoModal runs.
 */
#include "LoginDlg.h"

#include "FindRemoteSvrDlg.h"
#include "NearbySvrDlg.h"
#include "common/LogFile.h"
#include "common/ui/SelAllEdit.h"
#include "platform/kernel/QuitOnSignals.h"
#include "platform/settings/Registry.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr UINT IDS_CAPTION = 10003;
constexpr UINT IDS_FIND_LOCAL = 32866;
constexpr UINT IDS_FIND_REMOTE = 32867;

// Shown in place of a remembered password, so neither the stored form nor its length reaches the
// widget.
const QString kHiddenPassword = QStringLiteral("******");

} // namespace

QString CLoginDlg::HistoryFile(const QString &programFolder)
{
    return CLoginController::HistoryFile(programFolder);
}

QString CLoginDlg::SettingsKey()
{
    return QStringLiteral("SOFTWARE\\Quorin\\Orvane\\Settings");
}

CLoginDlg::CLoginDlg(const QString &programFolder,
                     const QString &installFolder,
                     QWidget *parent,
                     std::shared_ptr<CServerLookup> lookup)
    : QDialog(parent)
    , m_programFolder(programFolder)
    , m_installFolder(installFolder)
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
    // Lets the picture drawn by paintEvent show through behind the labels.
    for (QLabel *label : findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TranslucentBackground);

    connect(m_login, &QPushButton::clicked, this, &CLoginDlg::OnOK);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_clearServers, &QPushButton::clicked, this, &CLoginDlg::OnClearServers);
    connect(m_clearUsers, &QPushButton::clicked, this, &CLoginDlg::OnClearUsers);
    connect(m_auto, &QCheckBox::toggled, this, &CLoginDlg::OnAutoLoginChanged);
    connect(m_remember, &QCheckBox::toggled, this, &CLoginDlg::OnRememberChanged);
    // Queued, so the saved login is filled in after the combo box has finished with the choice.
    // The new text runs the editTextChanged handler below, which clears the password; a fill made
    // before that would be lost.
    connect(m_user, &QComboBox::activated, this, [this] {
        QMetaObject::invokeMethod(this, &CLoginDlg::OnUserSelected, Qt::QueuedConnection);
    });
    connect(m_user, &QComboBox::editTextChanged, this, [this] {
        // A password belongs to the user it was remembered for.
        if (!m_user->signalsBlocked()) {
            m_password->clear();
            m_controller->ForgetPassword();
        }
    });
    connect(m_find, &QPushButton::clicked, this, [this] {
        QMenu menu(this);
        menu.addAction(LoadString(IDS_FIND_LOCAL), this, &CLoginDlg::FindLocal);
        menu.addAction(LoadString(IDS_FIND_REMOTE), this, &CLoginDlg::FindRemote);
        menu.exec(QCursor::pos());
    });

    // The cast has to be made here: ILoginView is a private base, so make_unique could not convert
    // the dialog to it.
    m_controller = std::make_unique<CLoginController>(static_cast<ILoginView &>(*this),
                                                      m_programFolder,
                                                      std::move(lookup),
                                                      this);

    // The remembered servers and logins; the most recent user's saved login fills the dialog.
    const CLoginHistory &history = m_controller->History();
    m_server->addItems(history.Servers());
    // Adding items to an empty combo box selects the first one; this leaves the field empty until
    // a server is chosen below.
    m_server->setCurrentIndex(-1);
    // Adding the first user and selecting it change the edit text. Unblocked, that would run the
    // handler above and forget the password that SelectUser has just looked up.
    m_user->blockSignals(true);
    for (const CLoginInfo &info : history.Logins())
        m_user->addItem(info.m_strUserName);
    CLoginInfo saved;
    if (!history.Logins().isEmpty()
        && m_controller->SelectUser(history.Logins().first().m_strUserName, &saved)) {
        m_user->setCurrentIndex(0);
        ShowSavedLogin(saved);
    } else if (!history.Servers().isEmpty()) {
        // No saved login yet: the server last used (or prepared for this folder) is the guess.
        m_server->setCurrentIndex(0);
    }
    m_user->blockSignals(false);
    // Set by hand, because toggled is not emitted when the remember box keeps its state, and
    // OnRememberChanged then never runs.
    m_auto->setEnabled(m_remember->isChecked());
    DWORD autoLogin = 0;
    // A missing value and a zero both leave the box unchecked.
    if (RegReadDword(RegistryHive::CurrentUser, SettingsKey(), u"AutoLogin", &autoLogin)
        && autoLogin) {
        // Keeps OnAutoLoginChanged from writing back the value just read.
        const QSignalBlocker block(m_auto);
        m_auto->setChecked(true);
    }
    // The picture lies behind the whole dialog; its top band is the banner, kept clear of the
    // controls. Without it the controls start at the top.
    if (m_logo.load(m_installFolder + QStringLiteral("res/orvane_login.png"))) {
        // Only the top margin grows: 9 pixels, for example, become 9 + 64 = 73.
        QMargins margins = layout()->contentsMargins();
        margins.setTop(margins.top() + LogoBannerHeight);
        layout()->setContentsMargins(margins);
    }
}

// Ends the controller while the widgets it calls back into still exist. The two log lines bracket
// this, so a first line without the second means the controller's end did not return.
CLoginDlg::~CLoginDlg()
{
    WriteLog(nullptr, u"CLoginDlg::OnDestroy()+++\r\n");
    m_controller.reset();
    WriteLog(nullptr, u"CLoginDlg::OnDestroy()---\r\n");
}

int CLoginDlg::DoModal()
{
    // A program asked to end before its login opens no login.
    if (QuitOnSignals::Asked())
        return IDCANCEL;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Acts on the first show only; m_started keeps a later show from logging in again. Both calls are
// queued, so they run from the event loop of exec: a done() made during the show itself would come
// before there is a loop to end. The remember box is tested as well, since the automatic box can
// be checked while it is disabled.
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

// Stretches the picture over the whole client area, whatever its own size.
void CLoginDlg::paintEvent(QPaintEvent *event)
{
    if (!m_logo.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(rect(), m_logo);
    }
    QDialog::paintEvent(event);
}

// With no server the local search opens at once, and the focus is left alone afterwards. Otherwise
// the focus goes to the first thing still needed: the user, then the password, then the Login
// button. A remembered login shows asterisks in the password field, so it ends at the button.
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

// When SelectUser finds nothing saved, the server and the boxes stay as they are.
void CLoginDlg::OnUserSelected()
{
    CLoginInfo info;
    if (m_controller->SelectUser(m_user->currentText(), &info))
        ShowSavedLogin(info);
}

// An empty password means that none was remembered, which unchecks the box and, through
// OnRememberChanged, disables automatic login. Otherwise the field gets the asterisks, and GetForm
// hands on exactly those until the text is changed.
void CLoginDlg::ShowSavedLogin(const CLoginInfo &info)
{
    m_server->setEditText(info.m_strServerAddress);
    m_remember->setChecked(!info.m_strPassword.isEmpty());
    m_password->setText(info.m_strPassword.isEmpty() ? QString() : kHiddenPassword);
}

ILoginView::Form CLoginDlg::GetForm() const
{
    Form f;
    f.server = m_server->currentText();
    f.user = m_user->currentText();
    f.passwordText = m_password->text();
    f.offline = m_offline->isChecked();
    f.remember = m_remember->isChecked();
    return f;
}

void CLoginDlg::ShowMessage(UINT id, UINT icon)
{
    MessageBox(m_controller->GetSafeHwnd(), LoadString(id), LoadString(IDS_CAPTION), MB_OK | icon);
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
    // Kept out of the list above, because it may be enabled only while the password is remembered.
    m_auto->setEnabled(enable && m_remember->isChecked());
}

void CLoginDlg::FocusServer()
{
    m_server->setFocus();
}

void CLoginDlg::SelectPassword()
{
    m_password->setFocus();
    m_password->selectAll();
}

// The copies come before done(), since the caller of DoModal reads these fields as soon as the
// modal loop has ended.
void CLoginDlg::LoginDone()
{
    const CLoginController &c = *m_controller;
    m_strUserName = c.m_strUserName;
    m_strPassword = c.m_strPassword;
    m_strServerAddr = c.m_strServerAddr;
    m_nPermission = c.m_nPermission;
    m_strExtNum = c.m_strExtNum;
    m_bOfflineLogin = c.m_bOfflineLogin;
    m_dwServerId = c.m_dwServerId;
    m_strServerVersion = c.m_strServerVersion;
    m_listBoundServers = c.m_listBoundServers;
    done(QDialog::Accepted);
}

void CLoginDlg::OnOK()
{
    m_controller->OnOK();
}

void CLoginDlg::OnClearServers()
{
    m_server->clear();
    m_server->setEditText(QString());
    m_controller->ClearServers();
}

void CLoginDlg::OnClearUsers()
{
    {
        // With the signals blocked the editTextChanged handler does not run, so the password field
        // is cleared separately below.
        const QSignalBlocker block(m_user);
        m_user->clear();
        m_user->setEditText(QString());
    }
    m_password->clear();
    m_controller->ClearUsers();
}

// Saves the choice at once, not at login. If the write fails the box is unchecked, as the choice
// would not be there at the next start; the blocker keeps that change from calling this method
// again.
void CLoginDlg::OnAutoLoginChanged(bool checked)
{
    if (!RegWriteDword(RegistryHive::CurrentUser, SettingsKey(), u"AutoLogin", checked ? 1 : 0)) {
        const QSignalBlocker block(m_auto);
        m_auto->setChecked(false);
    }
}

void CLoginDlg::OnRememberChanged(bool checked)
{
    // The check mark itself stays; showEvent ignores it while the remember box is off.
    m_auto->setEnabled(checked);
}

void CLoginDlg::FindLocal()
{
    CNearbySvrDlg dlg(this);
    dlg.SetHandle(m_controller->GetSafeHwnd());
    if (dlg.DoModal() == IDOK)
        m_server->setEditText(QStringLiteral("ORV://%1").arg(dlg.m_strSvrId));
}

void CLoginDlg::FindRemote()
{
    CFindRemoteSvrDlg dlg(this);
    // The address only decides whether there is a result; the text is built from the id.
    if (dlg.exec() == QDialog::Accepted && !dlg.m_strSvrAddr.isEmpty())
        m_server->setEditText(QStringLiteral("ORV://%1").arg(dlg.m_strSvrId));
}
