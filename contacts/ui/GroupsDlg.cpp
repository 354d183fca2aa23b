/*
 * Shows the groups in a list and turns clicks into calls on m_editor, which works on the store and
 * group list passed in. The list widget is a copy of the names, rebuilt by fill after an edit that
 * the editor reports as done. A row number doubles as the index into m_editor.Groups(), so the
 * list must keep that order and must not be sorted.
 */
#include "GroupsDlg.h"

#include "GroupNameDlg.h"

#include "platform/ui/MessageBox.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CGroupsDlg::CGroupsDlg(QWidget *parent, CContactList &store, CContactGroupList &groups)
    : QDialog(parent)
    , m_editor(store, groups)
{
    setObjectName(QStringLiteral("5014"));
    setWindowTitle(tr("Groups"));
    askName = [this](QString &name) {
        CGroupNameDlg dlg(this);
        return dlg.Ask(name);
    };
    auto *layout = new QHBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("5044"));
    layout->addWidget(m_list, 1);
    auto *buttons = new QVBoxLayout;
    auto button = [&](int id, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        // Without this a focused button would take the Enter key; now Enter goes to OK, the
        // default.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    connect(button(5045, tr("New")), &QPushButton::clicked, this, [this] { OnButtonNew(); });
    connect(button(5046, tr("Rename")), &QPushButton::clicked, this, [this] { OnButtonRename(); });
    connect(button(5026, tr("Delete")), &QPushButton::clicked, this, [this] { OnButtonDelete(); });
    buttons->addStretch(1);
    QPushButton *ok = button(IDOK, tr("OK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { OnButtonRename(); });
    fill(0);
}

void CGroupsDlg::fill(int select)
{
    m_list->clear();
    for (const auto &group : m_editor.Groups())
        m_list->addItem(group->sName);
    // The wanted row is pulled into range: after deleting row 2 of rows 0 to 2, fill(2) selects
    // row 1. An empty list gets no current row.
    if (m_list->count() > 0)
        m_list->setCurrentRow(qBound(0, select, m_list->count() - 1));
}

void CGroupsDlg::OnButtonNew()
{
    QString name;
    // The count is still the old one here, so with three groups before, fill(3) selects the fourth
    // row. A cancelled question never reaches the editor.
    if (askName(name) && m_editor.New(name))
        fill(m_list->count());
}

void CGroupsDlg::OnButtonRename()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    QString name = m_editor.Groups()[size_t(row)]->sName;
    if (askName(name) && m_editor.Rename(size_t(row), name))
        fill(row);
}

void CGroupsDlg::OnButtonDelete()
{
    const int row = m_list->currentRow();
    if (row >= 0 && m_editor.Delete(size_t(row)))
        fill(row);
}
