/*
 * Lays out the progress window and turns the user's actions into the two virtual calls that a
 * derived dialog answers: CancelTransfer for the button and EndTransfer for any close through
 * done().
 */
#include "TransferProgressDlg.h"

#include "platform/messages/Messages.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void Name(QObject *object, const char *name)
{
    if (name)
        object->setObjectName(QString::fromLatin1(name));
}

} // namespace

CTransferProgressDlg::CTransferProgressDlg(QWidget *parent, const ControlNames &names)
    : CAdminDialogBase(parent)
{
    Name(this, names.dialog);
    m_status = new QLabel(this);
    Name(m_status, names.status);
    m_status->setWordWrap(true);
    m_bar = new QProgressBar(this);
    Name(m_bar, names.bar);
    m_bar->setRange(0, 100);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    Name(cancel, names.cancel);
    // The button does not close the dialog itself; the derived class decides what follows. The
    // virtual call is made at click time, when the derived object is complete.
    connect(cancel, &QPushButton::clicked, this, [this] { CancelTransfer(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_bar);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    setMinimumWidth(360);
}

int CTransferProgressDlg::Progress() const
{
    return m_bar->value();
}

void CTransferProgressDlg::SetMessage(const QString &message)
{
    m_status->setText(message);
}

void CTransferProgressDlg::SetProgress(int percent)
{
    m_bar->setValue(percent);
}

// Posting returns at once and the message is handled later from the queue, not inside the caller.
void CTransferProgressDlg::PostToSelf(UINT message)
{
    PostMessage(GetSafeHwnd(), message, 0, LPARAM(0));
}

void CTransferProgressDlg::done(int result)
{
    // Runs before the base class closes the dialog, so the derived logic must still exist whenever
    // done() is called.
    EndTransfer();
    CAdminDialogBase::done(result);
}
