/*
 * Lets the user edit a toolbar through two lists, one of available buttons and one of those on the
 * bar. The dialog keeps no copy of the bar: each edit goes straight to the toolbar, and Fill then
 * rebuilds both lists from the toolbar's configuration. A row in the current list therefore equals
 * the button's index on the bar, and that row is what the toolbar calls receive. Selection changes
 * and refills both lead to UpdateButtons, which enables only the actions that fit the selected
 * rows.
 */
#include "common/ui/CustomizeDialog.h"

#include "common/ui/ToolBarEx.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Item data: the command of a list entry (0 for a separator).
constexpr int CommandRole = Qt::UserRole;
} // namespace

// The toolbar must not be null, since its window becomes the dialog's parent before the body runs.
// The dialog only borrows it, so the toolbar has to outlive the dialog's use.
CCustomizeDialog::CCustomizeDialog(CToolBarEx *toolbar, int textOption, int iconOption)
    : QDialog(toolbar->window())
    , m_toolbar(toolbar)
    , m_available(new QListWidget(this))
    , m_current(new QListWidget(this))
    , m_add(new QPushButton(tr("&Add ->"), this))
    , m_remove(new QPushButton(tr("<- &Remove"), this))
    , m_up(new QPushButton(tr("Move &Up"), this))
    , m_down(new QPushButton(tr("Move &Down"), this))
    , m_iconCombo(new QComboBox(this))
    , m_textCombo(new QComboBox(this))
    , m_textOption(textOption)
    , m_iconOption(iconOption)
{
    QString title = tr("Customize Toolbar");
    if (!toolbar->windowTitle().isEmpty())
        title += QStringLiteral(" - ") + toolbar->windowTitle();
    setWindowTitle(title);

    auto *close = new QPushButton(tr("&Close"), this);
    auto *reset = new QPushButton(tr("R&eset"), this);
    auto *buttons = new QVBoxLayout;
    // The loop order is the order from top to bottom, and the stretch after it keeps the buttons
    // together at the top.
    for (QPushButton *b : {close, reset, m_add, m_remove, m_up, m_down})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *lists = new QGridLayout;
    auto *availableLabel = new QLabel(tr("A&vailable toolbar buttons:"), this);
    // The buddy makes the label's Alt shortcut move the focus to the list.
    availableLabel->setBuddy(m_available);
    auto *currentLabel = new QLabel(tr("&Toolbar buttons:"), this);
    currentLabel->setBuddy(m_current);
    lists->addWidget(availableLabel, 0, 0);
    lists->addWidget(currentLabel, 0, 1);
    lists->addWidget(m_available, 1, 0);
    lists->addWidget(m_current, 1, 1);
    lists->addLayout(buttons, 1, 2);

    m_textCombo->setObjectName(QStringLiteral("1000"));
    // The position of an entry is used directly as the option value, so this order must follow the
    // TextOption enum.
    m_textCombo->addItems(
        {tr("Show Text Labels"), tr("Selective Text on Right"), tr("No Text Labels")});
    m_iconCombo->setObjectName(QStringLiteral("1001"));
    // The same holds here for IconOption: index 0 is small, 1 is large.
    m_iconCombo->addItems({tr("Small Icons"), tr("Large Icons")});
    auto *textLabel = new QLabel(tr("Te&xt options:"), this);
    textLabel->setBuddy(m_textCombo);
    auto *iconLabel = new QLabel(tr("Ico&n options:"), this);
    iconLabel->setBuddy(m_iconCombo);
    auto *options = new QGridLayout;
    options->addWidget(textLabel, 0, 0);
    options->addWidget(m_textCombo, 0, 1);
    options->addWidget(iconLabel, 1, 0);
    options->addWidget(m_iconCombo, 1, 1);
    options->setColumnStretch(2, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(options);

    SetTextOptions(textOption);
    SetIconOptions(iconOption);
    // activated fires on a user's choice and not on setCurrentIndex, so presetting the boxes does
    // not rebuild the toolbar. A text choice takes effect at once, while an icon choice is only
    // recorded here.
    connect(m_textCombo, &QComboBox::activated, this, [this](int index) {
        m_textOption = index;
        m_toolbar->RebuildButtons(index, TRUE);
    });
    connect(m_iconCombo, &QComboBox::activated, this, [this](int index) { m_iconOption = index; });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(reset, &QPushButton::clicked, this, &CCustomizeDialog::ResetToolbar);
    connect(m_add, &QPushButton::clicked, this, &CCustomizeDialog::Add);
    connect(m_remove, &QPushButton::clicked, this, &CCustomizeDialog::Remove);
    connect(m_up, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { Move(1); });
    connect(m_current, &QListWidget::currentRowChanged, this, &CCustomizeDialog::UpdateButtons);
    connect(m_available, &QListWidget::currentRowChanged, this, &CCustomizeDialog::UpdateButtons);
    Fill();
}

void CCustomizeDialog::SetTextOptions(int option)
{
    m_textOption = option;
    // An option of -1 leaves the box without a selection.
    m_textCombo->setCurrentIndex(option);
}

void CCustomizeDialog::SetIconOptions(int option)
{
    m_iconOption = option;
    m_iconCombo->setCurrentIndex(option);
}

void CCustomizeDialog::Fill()
{
    const CToolBarConfig &config = m_toolbar->Config();
    // Giving the list as parent appends the item and hands over its ownership. A button without a
    // record shows its command number as text.
    auto entry = [&](QListWidget *list, int command) {
        const CToolBarButtonInfo *record = config.Record(command);
        auto *item = new QListWidgetItem(command > 0
                                             ? (record ? record->text : QString::number(command))
                                             : tr("Separator"),
                                         list);
        item->setData(CommandRole, command);
        if (QAction *action = command > 0 ? m_toolbar->CommandAction(command) : nullptr)
            item->setIcon(action->icon());
    };
    // Read before clear(), which loses the selection.
    const int currentRow = m_current->currentRow();
    m_available->clear();
    m_current->clear();
    // A separator is always available; a button only while it is not on the bar.
    entry(m_available, 0);
    for (const CToolBarButtonInfo &r : config.Records()) {
        if (r.command > 0 && config.CommandToIndex(r.command) < 0)
            entry(m_available, r.command);
    }
    for (const CToolBarConfig::Button &b : config.Buttons())
        entry(m_current, b.command);
    // Keeps the same row where possible: after the last of five buttons is removed, row 4 becomes
    // row 3. An empty list or no earlier selection gives -1, which selects nothing.
    m_current->setCurrentRow(std::min(currentRow, m_current->count() - 1));
    m_available->setCurrentRow(0);
    // Called directly because the row signals fire only when a row changes, and the lists can
    // change without that.
    UpdateButtons();
}

void CCustomizeDialog::UpdateButtons()
{
    // The first row cannot move up nor the last one down; without a selection, Remove and both
    // moves are disabled.
    const int row = m_current->currentRow();
    m_remove->setEnabled(row >= 0 && m_toolbar->QueryDelete(row));
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row < m_current->count() - 1);
    m_add->setEnabled(m_available->currentRow() >= 0);
}

void CCustomizeDialog::Add()
{
    QListWidgetItem *item = m_available->currentItem();
    if (!item)
        return;
    // Inserted before the selected current button, or at the end.
    const int at = m_current->currentRow() >= 0 ? m_current->currentRow() : m_current->count();
    // The lists are refilled only after the toolbar accepts the button. With row 2 selected, the
    // new button takes row 2 and the old one moves to row 3.
    if (m_toolbar->InsertButton(at, item->data(CommandRole).toInt())) {
        m_toolbar->ToolbarChange();
        Fill();
        // Fill restores the old row number, which does nothing if no row was selected, so the new
        // button is selected explicitly.
        m_current->setCurrentRow(at);
    }
}

void CCustomizeDialog::Remove()
{
    const int row = m_current->currentRow();
    // Fill keeps the row number, so the button after the removed one becomes selected and repeated
    // clicks remove a run of buttons.
    if (row >= 0 && m_toolbar->DeleteButton(row)) {
        m_toolbar->ToolbarChange();
        Fill();
    }
}

void CCustomizeDialog::Move(int delta)
{
    const int row = m_current->currentRow();
    if (m_toolbar->MoveButton(row, row + delta)) {
        m_toolbar->ToolbarChange();
        Fill();
        // The selection follows the moved button, so repeated clicks keep moving the same one. It
        // has to come after Fill, which puts the selection back on the old row.
        m_current->setCurrentRow(row + delta);
    }
}

void CCustomizeDialog::ResetToolbar()
{
    m_toolbar->Reset();
    // The reset can change which buttons are on the bar, so both lists are read again.
    Fill();
}
