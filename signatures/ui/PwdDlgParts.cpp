#include "PwdDlgParts.h"

#include "platform/ui/MessageBox.h"
#include "signatures/VessikModule.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

QLineEdit *CPwdDlgParts::PasswordEdit(QWidget *parent, int id)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QDialogButtonBox *CPwdDlgParts::Buttons(QDialog *dialog, const std::function<void()> &onOk)
{
    auto *box = new QDialogButtonBox(dialog);
    QPushButton *ok = box->addButton(QDialogButtonBox::Ok);
    QPushButton *cancel = box->addButton(QDialogButtonBox::Cancel);
    ok->setObjectName(QString::number(IDOK));
    cancel->setObjectName(QString::number(IDCANCEL));
    ok->setDefault(true);
    // OK validates first; only Cancel closes at once.
    QObject::connect(ok, &QPushButton::clicked, dialog, onOk);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return box;
}

void CPwdDlgParts::Warn(QWidget *owner, UINT id)
{
    Q_UNUSED(owner);
    MessageBox(0, LoadVessikString(id), LoadVessikString(60001), MB_OK | MB_ICONWARNING);
}
