#include "UploadFileDlg.h"

#include "client/admin/CmdConnection.h"
#include "platform/messages/Messages.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CUploadFileDlg::CUploadFileDlg(UploadFileParams params,
                               QWidget *parent,
                               CUploadFile::ConnectionFactory factory,
                               AdminTimings timings)
    : CAdminDialogBase(parent)
{
    setObjectName(QStringLiteral("185"));
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    connect(cancel, &QPushButton::clicked, this, [this] { m_logic->OnCancel(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_bar);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    setMinimumWidth(360);
    if (!factory)
        factory = [] { return std::make_unique<CCmdConnection>(); };
    m_logic = std::make_unique<CUploadFile>(*this,
                                            *this,
                                            std::move(factory),
                                            std::move(params),
                                            timings);
    m_logic->OnInitDialog();
}

CUploadFileDlg::~CUploadFileDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    m_logic->OnDestroy();
}

int CUploadFileDlg::Progress() const
{
    return m_bar->value();
}

void CUploadFileDlg::SetMessage(const QString &message)
{
    m_message->setText(message);
}

void CUploadFileDlg::SetProgress(int percent)
{
    m_bar->setValue(percent);
}

void CUploadFileDlg::PostToSelf(UINT message)
{
    PostMessage(GetSafeHwnd(), message, 0, LPARAM(0));
}

void CUploadFileDlg::done(int result)
{
    // However it closes (also Esc and the close box), the upload ends with the dialog.
    m_logic->OnDestroy();
    CAdminDialogBase::done(result);
}
