/*
 * Builds a small modal form with one line of text, OK and Cancel, and passes the text in and out
 * through a string reference. The constructor wires the buttons to accept and reject, and Ask
 * reads the result of exec to tell the two apart.
 */
#include "GroupNameDlg.h"

#include "platform/ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CGroupNameDlg::CGroupNameDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("5015"));
    setWindowTitle(tr("Group Name"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Enter group name:"), this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("5047"));
    m_edit->setMinimumWidth(240);
    layout->addWidget(m_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(IDCANCEL));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool CGroupNameDlg::Ask(QString &name)
{
    m_edit->setText(name);
    m_edit->selectAll();
    if (exec() != QDialog::Accepted)
        return false;
    // Written after OK alone, so a cancel leaves the caller's string as it came in. The text is
    // neither trimmed nor checked here: an empty line with OK still returns true.
    name = m_edit->text();
    return true;
}
