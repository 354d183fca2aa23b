/*
 * Lets the user pick an image file, start the upgrade and reboot the server, with a label and a
 * bar for progress. The constructor lays out the widgets, fills in the services the caller left
 * out, then creates the CSysUpgrade logic and starts it. From there the buttons call the logic,
 * which reads the path and reports progress through the view methods. Closing the dialog ends the
 * logic first.
 */
#include "SysUpgradeDlg.h"

#include "client/admin/CmdConnection.h"
#include "client/core/ClientContext.h"
#include "platform/ui/FilePicker.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

QPushButton *NewButton(QWidget *parent, const QString &text, int id)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    return button;
}

} // namespace

CSysUpgradeDlg::CSysUpgradeDlg(QWidget *parent, SysUpgradeServices services, AdminTimings timings)
    : CAdminDialogBase(parent)
{
    setObjectName(QStringLiteral("1014"));
    setWindowTitle(tr("Orvane Server System Upgrade"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QString::number(kPath));
    m_label = new QLabel(tr("Current Progress:"), this);
    m_label->setObjectName(QString::number(kLabel));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QString::number(kProgress));
    // Progress is given in percent; QProgressBar ignores a value outside this range and keeps the
    // one it had.
    m_bar->setRange(0, 100);
    auto *browse = NewButton(this, tr("Browse"), kBrowse);
    auto *start = NewButton(this, tr("Start Upgrade"), kStart);
    auto *reboot = NewButton(this, tr("Reboot the Server"), kReboot);
    auto *close = NewButton(this, tr("Close"), 2);
    connect(browse, &QPushButton::clicked, this, [this] { m_logic->OnBrowse(); });
    connect(start, &QPushButton::clicked, this, [this] { m_logic->OnStart(); });
    connect(reboot, &QPushButton::clicked, this, [this] { m_logic->OnReboot(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Upgrade File:"), this), 0, 0);
    grid->addWidget(m_path, 0, 1);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(m_label, 1, 0, 1, 3);
    grid->addWidget(m_bar, 2, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(start);
    buttons->addWidget(reboot);
    buttons->addStretch();
    buttons->addWidget(close);
    grid->addLayout(buttons, 3, 0, 1, 3);
    setMinimumWidth(480);

    ClientContext &context = ClientContext::Instance();
    // Each service is filled in only when the caller gave none, so a caller can replace one and
    // keep the defaults for the others. This has to happen before services is moved into the
    // logic.
    if (services.programFolder.isEmpty())
        services.programFolder = context.ProgramFolder();
    // Qt returns the temporary folder without a closing slash, so "/tmp" becomes "/tmp/" here. A
    // folder given by the caller is passed on unchanged and gets no slash added.
    if (services.tempFolder.isEmpty())
        services.tempFolder = QDir::tempPath() + QLatin1Char('/');
    if (!services.offline)
        services.offline = [&context] { return context.Offline(); };
    // This is a factory and not a connection: each call makes a new CCmdConnection, owned by
    // whoever called it.
    if (!services.connection)
        services.connection = [] { return std::make_unique<CCmdConnection>(); };
    if (!services.upload)
        services.upload = std::make_unique<CAdminUpload>();
    m_logic = std::make_unique<CSysUpgrade>(*this, *this, std::move(services), timings);
    // The logic may use the view at once, so this comes after the widgets and the services are
    // ready.
    m_logic->OnInitDialog();
}

CSysUpgradeDlg::~CSysUpgradeDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    // Also runs after a normal close, when done has already called it, so OnDestroy must bear a
    // second call.
    m_logic->OnDestroy();
}

int CSysUpgradeDlg::Progress() const
{
    // Qt reports -1 for a bar that has not been given a value yet, so this is not always within 0
    // to 100.
    return m_bar->value();
}

QString CSysUpgradeDlg::Label() const
{
    return m_label->text();
}

QString CSysUpgradeDlg::PathText() const
{
    return m_path->text();
}

void CSysUpgradeDlg::SetPathText(const QString &path)
{
    m_path->setText(path);
}

void CSysUpgradeDlg::SetLabel(const QString &text)
{
    m_label->setText(text);
}

void CSysUpgradeDlg::SetProgress(int percent)
{
    m_bar->setValue(percent);
}

QString CSysUpgradeDlg::BrowseImage(const QString &folder)
{
    FileDialogRequest request;
    request.owner = GetSafeHwnd();
    request.folder = folder;
    // The filter is a pair of shown text and pattern separated by a bar, with two bars at the end;
    // here both halves are "*.img".
    request.filter = QStringLiteral("*.img|*.img||");
    const QStringList chosen = PickFiles(request);
    // An empty string tells the logic that no file was picked; if several come back, the first is
    // used.
    return chosen.isEmpty() ? QString() : chosen.first();
}

void CSysUpgradeDlg::done(int result)
{
    // Closed during an upload: the upload is stopped and its image deleted.
    m_logic->OnDestroy();
    CAdminDialogBase::done(result);
}
