#include "DownloadDlg.h"

#include "client/admin/CmdConnection.h"
#include "platform/messages/Messages.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CDownloadDlg::CDownloadDlg(DownloadParams params,
                           QWidget *parent,
                           CDownloadFile::ConnectionFactory factory)
    : CAdminDialogBase(parent)
{
    setObjectName(QStringLiteral("178"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("1036"));
    m_status->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("1109"));
    m_bar->setRange(0, 100);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("1108"));
    connect(cancel, &QPushButton::clicked, this, [this] { m_logic->OnCancel(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    setMinimumWidth(360);
    if (!factory) {
        const QString server = params.serverAddr;
        factory = [server] { return std::make_unique<CCmdConnection>(server); };
    }
    m_logic = std::make_unique<CDownloadFile>(*this, *this, std::move(factory), std::move(params));
    m_logic->OnInitDialog();
}

CDownloadDlg::~CDownloadDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    m_logic->OnDestroy();
}

int CDownloadDlg::Progress() const
{
    return m_bar->value();
}

void CDownloadDlg::SetStatus(const QString &status)
{
    m_status->setText(status);
}

void CDownloadDlg::SetProgress(int percent)
{
    m_bar->setValue(percent);
}

void CDownloadDlg::PostToSelf(UINT message)
{
    PostMessage(GetSafeHwnd(), message, 0, LPARAM(0));
}

void CDownloadDlg::done(int result)
{
    // However it closes (also Esc and the close box), the download ends with the dialog.
    m_logic->OnDestroy();
    CAdminDialogBase::done(result);
}
