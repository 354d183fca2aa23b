/*
 * Edits a fax remark in a single field and hands it back through Remark(). SetRemark fills the
 * field and the stored text; only a successful accept() replaces the stored text, so Cancel leaves
 * the remark as it was set.
 */
#include "client/app/doc/ui/FaxRemarkDlg.h"

#include "platform/text/WFormat.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
constexpr unsigned IDS_TOO_LONG = 61716;
}

CFaxRemarkDlg::CFaxRemarkDlg(QWidget *parent)
    : QDialog(parent)
    , m_field(new QLineEdit(this))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(tr("Fax remarks"));
    m_field->setObjectName(QString::number(IDC_REMARK));
    m_field->setMaxLength(MaxLength);
    m_field->setMinimumWidth(320);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept() is virtual, so this connection reaches the length check below.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_field);
    layout->addWidget(buttons);
}

void CFaxRemarkDlg::SetRemark(const QString &remark)
{
    m_strRemark = remark;
    // A longer remark shows whole (the field would cut it); OK then refuses it until it is
    // made short enough.
    m_field->setMaxLength(std::max<int>(MaxLength, int(remark.size())));
    m_field->setText(remark);
}

void CFaxRemarkDlg::accept()
{
    // Only a remark that came in too long can get here: one of 150 characters raises the field's
    // limit to 150, and OK is refused until 120 or fewer remain.
    if (m_field->text().size() > MaxLength) {
        MessageBox(0,
                   wformat(LoadString(IDS_TOO_LONG), MaxLength),
                   QString(),
                   MB_OK | MB_ICONWARNING);
        m_field->setFocus();
        // Returning without QDialog::accept() keeps the dialog open.
        return;
    }
    m_strRemark = m_field->text();
    QDialog::accept();
}
