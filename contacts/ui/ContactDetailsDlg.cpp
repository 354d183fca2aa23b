/*
 * Edits one contact through tables that tie a control id and a label to a member of CContactItem,
 * so that the constructor, Load() and Save() walk the same lists. Controls are looked up by object
 * name, which is their id as text. The order is Load(), DoModal(), then Save() on IDOK: DoModal()
 * needs the loaded group id to preselect the group and the loaded display name to see whether one
 * must be proposed. The chosen group travels in nGroupID and sGroupName, which OnOK() sets before
 * the dialog closes.
 */
#include "ContactDetailsDlg.h"

#include "contacts/ContactItem.h"
#include "contacts/DisplayOrder.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The single-line fields: control, label, member.
struct LineField
{
    // Becomes the object name that edit() searches for, so it must be unique in the dialog.
    int id;
    // Only marked for translation in the table; the constructor translates it when it places the
    // field.
    const char *label;
    QString CContactItem::*member;
};

const LineField kLineFields[] = {
    {5027, QT_TRANSLATE_NOOP("CContactDetailsDlg", "First Name:"), &CContactItem::sFirstName},
    {5028, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Last Name:"), &CContactItem::sLastName},
    {5030, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Company:"), &CContactItem::sCompany},
    {5037, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Department:"), &CContactItem::sDepartment},
    {5038, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Title:"), &CContactItem::sTitle},
    {5031, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Business Fax:"), &CContactItem::sFaxNumW},
    {5032, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Home Fax:"), &CContactItem::sFaxNumH},
    {5033, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Other Fax:"), &CContactItem::sFaxNumO},
    {5034, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Business Phone:"), &CContactItem::sPhoneNumW},
    {5035, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Home Phone:"), &CContactItem::sPhoneNumH},
    {5036, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Mobile Phone:"), &CContactItem::sMobileNum},
    {5039, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Email:"), &CContactItem::sEmail},
    {5040, QT_TRANSLATE_NOOP("CContactDetailsDlg", "ZIP Code:"), &CContactItem::sPostCode},
};

// Kept apart from LineField because these fields use QPlainTextEdit, which is found, filled and
// read through other calls.
struct TextField
{
    int id;
    const char *label;
    QString CContactItem::*member;
};

const TextField kTextFields[] = {
    {5041, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Address:"), &CContactItem::sAddress},
    {5042, QT_TRANSLATE_NOOP("CContactDetailsDlg", "Remark:"), &CContactItem::sRemark},
};

} // namespace

CContactDetailsDlg::CContactDetailsDlg(QWidget *parent, const CContactGroupList *groups)
    : QDialog(parent)
    , m_groups(groups)
{
    setObjectName(QStringLiteral("5013"));
    setWindowTitle(tr("Contacts Details"));
    auto *grid = new QGridLayout(this);
    int row = 0;
    int column = 0;
    // The grid holds two pairs of label and field per row, and column is 0 or 2 for the next pair.
    // A wide field begins a fresh row and spans the rest of it. The 14 narrow controls before the
    // text fields fill rows 0 to 6, so the address lands in row 7.
    auto place = [&](const char *label, QWidget *field, bool wide) {
        if (wide && column != 0) {
            ++row;
            column = 0;
        }
        grid->addWidget(new QLabel(tr(label), this), row, column);
        grid->addWidget(field, row, column + 1, 1, wide ? 3 : 1);
        if (wide || column == 2) {
            ++row;
            column = 0;
        } else {
            column = 2;
        }
    };

    // Created before the loop because it is placed in the middle of it, right after the last name.
    m_cmbFormat = new QComboBox(this);
    m_cmbFormat->setObjectName(QStringLiteral("5029"));
    m_cmbFormat->setEditable(true);
    for (const LineField &field : kLineFields) {
        auto *line = new QLineEdit(this);
        line->setObjectName(QString::number(field.id));
        place(field.label, line, false);
        if (field.id == 5028)
            place(QT_TRANSLATE_NOOP("CContactDetailsDlg", "Display order:"), m_cmbFormat, false);
        // textEdited comes from typing only, not from setText(), so Load() does not replace the
        // contact's stored display name with a proposal.
        if (field.id == 5027 || field.id == 5028 || field.id == 5030)
            connect(line, &QLineEdit::textEdited, this, [this] { UpdateDisplayOrder(); });
    }
    for (const TextField &field : kTextFields) {
        auto *edit = new QPlainTextEdit(this);
        edit->setObjectName(QString::number(field.id));
        edit->setFixedHeight(60);
        place(field.label, edit, true);
    }
    m_cmbGroup = new QComboBox(this);
    m_cmbGroup->setObjectName(QStringLiteral("5043"));
    place(QT_TRANSLATE_NOOP("CContactDetailsDlg", "Groups:"), m_cmbGroup, false);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *save = buttons->addButton(tr("Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QString::number(IDOK));
    save->setDefault(true);
    QPushButton *cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::number(IDCANCEL));
    connect(save, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The group list leaves its row half filled without moving row on, hence the + 1.
    grid->addWidget(buttons, row + 1, 0, 1, 4);
}

QLineEdit *CContactDetailsDlg::edit(int id) const
{
    return findChild<QLineEdit *>(QString::number(id));
}

QPlainTextEdit *CContactDetailsDlg::text(int id) const
{
    return findChild<QPlainTextEdit *>(QString::number(id));
}

void CContactDetailsDlg::Load(const CContactItem &item)
{
    for (const LineField &field : kLineFields)
        edit(field.id)->setText(item.*field.member);
    for (const TextField &field : kTextFields)
        text(field.id)->setPlainText(item.*field.member);
    // Drops the choices of an earlier contact. The stored name is then set as free text, since it
    // need not match a proposal.
    m_cmbFormat->clear();
    m_cmbFormat->setEditText(item.sFormatName);
    nGroupID = item.nGroupID;
    sGroupName = item.sGroupName;
}

void CContactDetailsDlg::Save(CContactItem &item) const
{
    for (const LineField &field : kLineFields)
        item.*field.member = edit(field.id)->text();
    for (const TextField &field : kTextFields)
        item.*field.member = text(field.id)->toPlainText();
    item.sFormatName = m_cmbFormat->currentText();
    // Holds the loaded group unless OnOK() has replaced it, so saving without a choice keeps the
    // contact's group.
    item.nGroupID = nGroupID;
    item.sGroupName = sGroupName;
}

bool CContactDetailsDlg::OnInitDialog()
{
    if (!m_groups)
        return false;
    m_cmbGroup->clear();
    for (const auto &group : *m_groups)
        m_cmbGroup->addItem(group->sName, group->nID);
    // A group id that is not in the list falls back to the first group, which OnOK() will then
    // take over.
    const int index = m_cmbGroup->findData(nGroupID);
    m_cmbGroup->setCurrentIndex(index >= 0 ? index : 0);
    // Proposals are made only for an empty name; one that was loaded stays until the user edits a
    // name field or the company.
    if (m_cmbFormat->currentText().isEmpty())
        UpdateDisplayOrder();
    return true;
}

int CContactDetailsDlg::DoModal()
{
    // Without groups the dialog is never shown and the caller sees a cancel.
    if (!OnInitDialog())
        return IDCANCEL;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CContactDetailsDlg::UpdateDisplayOrder()
{
    const QStringList choices
        = CDisplayOrder::Choices(edit(5027)->text(), edit(5028)->text(), edit(5030)->text());
    // With nothing to propose, the current display name stays.
    if (choices.isEmpty())
        return;
    // Replaces the whole list, including a name typed by hand, and selects the preferred choice
    // again.
    m_cmbFormat->clear();
    m_cmbFormat->addItems(choices);
    m_cmbFormat->setCurrentIndex(CDisplayOrder::kPreferred);
}

void CContactDetailsDlg::OnOK()
{
    // With no groups in the list the index is -1, and the loaded group is kept.
    if (m_cmbGroup->currentIndex() >= 0) {
        nGroupID = m_cmbGroup->currentData().toInt();
        sGroupName = m_cmbGroup->currentText();
    }
    accept();
}
