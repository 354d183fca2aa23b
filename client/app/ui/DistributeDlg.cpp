/*
 * Lets the user move names between an available and a chosen list, both held in m_lists; the two
 * tree widgets only mirror it. Start() sends the request, OnUserList() fills the lists, and each
 * move then changes m_lists first and rebuilds both trees through Refresh(). A failed request, a
 * refusal or a missing reply ends in Fail(), which shows a message and rejects; a closed
 * connection rejects silently. accept() takes the result from m_lists, not from the widgets.
 */
#include "DistributeDlg.h"

#include "platform/ui/StringTable.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr unsigned int IDS_CAPTION = 10003;
constexpr unsigned int IDS_SEND_CMD_FAILED = 10022;
constexpr unsigned int IDS_USER_LIST_FAILED = 10027;
constexpr unsigned int IDS_USER_NAME = 51460;
constexpr unsigned int IDS_DISTRIBUTE_TITLE = 51461;

// These numbers serve only as keys for Button(); the widgets themselves do not carry them.
constexpr int IDC_CHOOSE = 1045;
constexpr int IDC_UNCHOOSE = 1128;
constexpr int IDC_CHOOSE_ALL = 1129;
constexpr int IDC_UNCHOOSE_ALL = 1130;

// Both lists come from here, so they behave alike: one column and selection of several rows.
// Sorting is not switched on, which keeps the row order equal to the order in m_lists.
QTreeWidget *MakeList(QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setColumnCount(1);
    list->setHeaderLabels({LoadString(IDS_USER_NAME)});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->header()->resizeSection(0, 80);
    return list;
}

} // namespace

CDistributeDlg::CDistributeDlg(Request request, QWidget *parent)
    : QDialog(parent)
    , m_request(std::move(request))
    , m_errorBox([this](const QString &text, const QString &caption) {
        // The default box has this dialog as its parent. SetErrorBox() must be called before
        // Start() to catch a failed request too.
        QMessageBox::critical(this, caption, text);
    })
{
    setWindowTitle(LoadString(IDS_DISTRIBUTE_TITLE));
    m_available = MakeList(this);
    m_chosen = MakeList(this);
    m_wait = new QLabel(tr("Please wait ..."), this);
    m_choose = new QPushButton(u">>"_qs, this);
    m_unchoose = new QPushButton(u"<<"_qs, this);
    m_chooseAll = new QPushButton(tr("All >>"), this);
    m_unchooseAll = new QPushButton(tr("<< All"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton *b : {m_choose, m_chooseAll, m_unchoose, m_unchooseAll})
        moves->addWidget(b);
    moves->addStretch();
    auto *grid = new QGridLayout(this);
    grid->addWidget(m_available, 0, 0);
    grid->addLayout(moves, 0, 1);
    grid->addWidget(m_chosen, 0, 2);
    grid->addWidget(m_wait, 1, 0, 1, 3);
    grid->addWidget(buttons, 2, 0, 1, 3);

    connect(buttons, &QDialogButtonBox::accepted, this, &CDistributeDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDistributeDlg::reject);
    // Serves all four buttons and the double clicks. With A, B, C available and B selected, ">>"
    // collects the name B and row 1, has m_lists choose row 1, and Refresh() then selects B on the
    // chosen side and nothing on the available side.
    auto move = [this](bool toChosen, bool all) {
        // The names that move end up selected in their new list.
        QTreeWidget *from = toChosen ? m_available : m_chosen;
        // The names are collected before m_lists changes: afterwards the source list no longer
        // tells which ones moved, and Refresh() clears the widgets' selection.
        const QStringList moving = all ? (toChosen ? m_lists.Available() : m_lists.Chosen())
                                       : SelectedNames(from);
        if (toChosen) {
            if (all)
                m_lists.ChooseAll();
            else
                m_lists.Choose(SelectedRows(from));
            Refresh({}, moving);
        } else {
            if (all)
                m_lists.UnchooseAll();
            else
                m_lists.Unchoose(SelectedRows(from));
            Refresh(moving, {});
        }
    };
    connect(m_choose, &QPushButton::clicked, this, [move] { move(true, false); });
    connect(m_unchoose, &QPushButton::clicked, this, [move] { move(false, false); });
    connect(m_chooseAll, &QPushButton::clicked, this, [move] { move(true, true); });
    connect(m_unchooseAll, &QPushButton::clicked, this, [move] { move(false, true); });
    // A double click moves the whole selection, just as the single-move button does, not
    // specifically the item that was clicked.
    connect(m_available, &QTreeWidget::itemDoubleClicked, this, [move] { move(true, false); });
    connect(m_chosen, &QTreeWidget::itemDoubleClicked, this, [move] { move(false, false); });
    connect(m_available, &QTreeWidget::itemSelectionChanged, this, &CDistributeDlg::UpdateButtons);
    connect(m_chosen, &QTreeWidget::itemSelectionChanged, this, &CDistributeDlg::UpdateButtons);
    // Both lists are still empty here, so all four move buttons start disabled until the user list
    // arrives.
    UpdateButtons();
}

QPushButton *CDistributeDlg::Button(int id) const
{
    switch (id) {
    case IDC_CHOOSE:
        return m_choose;
    case IDC_UNCHOOSE:
        return m_unchoose;
    case IDC_CHOOSE_ALL:
        return m_chooseAll;
    case IDC_UNCHOOSE_ALL:
        return m_unchooseAll;
    default:
        return nullptr;
    }
}

// An empty request function counts as a request that could not be sent. After false the dialog has
// already been rejected, so the caller should not run it.
bool CDistributeDlg::Start()
{
    if (m_request && m_request())
        return true;
    Fail(IDS_SEND_CMD_FAILED);
    return false;
}

// The message comes first and the dialog is rejected once the error box returns, so the user reads
// the reason while the dialog is still there.
void CDistributeDlg::Fail(unsigned int textId)
{
    m_errorBox(LoadString(textId), LoadString(IDS_CAPTION));
    reject();
}

void CDistributeDlg::OnUserList(const QStringList *users)
{
    if (!users) {
        Fail(IDS_USER_LIST_FAILED);
        return;
    }
    // The names are handed on by reference and the pointer is not kept, so the caller may free the
    // list after this call.
    m_lists.Fill(*users);
    m_wait->hide();
    // The first available user is selected.
    Refresh(m_lists.Available().mid(0, 1), SelectedNames(m_chosen));
}

void CDistributeDlg::OnNoReply()
{
    Fail(IDS_SEND_CMD_FAILED);
}

void CDistributeDlg::OnConnectionClosed()
{
    reject();
}

// Rebuilds both trees from m_lists and selects the names given for each side. Matching is by name,
// so equal names in one list would all be selected. Names that are not in the list are ignored.
void CDistributeDlg::Refresh(const QStringList &keepAvailable, const QStringList &keepChosen)
{
    auto fill = [](QTreeWidget *list, const QStringList &names, const QStringList &selected) {
        // Without the blocker, clearing and selecting would call UpdateButtons() while the trees
        // are half filled. The one call at the end of Refresh() makes up for the blocked signals.
        const QSignalBlocker blocker(list);
        list->clear();
        QTreeWidgetItem *last = nullptr;
        for (const QString &name : names) {
            auto *item = new QTreeWidgetItem(list, {name});
            if (selected.contains(name)) {
                item->setSelected(true);
                last = item;
            }
        }
        if (last) {
            // NoUpdate moves the current item without touching the selection; the default would
            // reduce several selected rows to this one.
            list->setCurrentItem(last, 0, QItemSelectionModel::NoUpdate);
            list->scrollToItem(last);
        }
    };
    fill(m_available, m_lists.Available(), keepAvailable);
    fill(m_chosen, m_lists.Chosen(), keepChosen);
    UpdateButtons();
}

// The "all" buttons depend on a list having rows, the single ones on it having a selection. It
// must run after every change of rows or selection.
void CDistributeDlg::UpdateButtons()
{
    m_chooseAll->setEnabled(m_available->topLevelItemCount() > 0);
    m_unchooseAll->setEnabled(m_chosen->topLevelItemCount() > 0);
    m_choose->setEnabled(!m_available->selectedItems().isEmpty());
    m_unchoose->setEnabled(!m_chosen->selectedItems().isEmpty());
}

// Returns row numbers in ascending order. They are used as positions in m_lists, which holds only
// while the tree shows the same names in the same order.
std::vector<int> CDistributeDlg::SelectedRows(const QTreeWidget *list)
{
    std::vector<int> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->isSelected())
            rows.push_back(i);
    }
    return rows;
}

QStringList CDistributeDlg::SelectedNames(const QTreeWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->isSelected())
            names << list->topLevelItem(i)->text(0);
    }
    return names;
}

// The result is stored before the dialog closes, so it is ready when exec() returns. OK is not
// blocked when nothing is chosen; the caller has to check for an empty list. After Cancel the
// result stays as it was.
void CDistributeDlg::accept()
{
    m_result = m_lists.Result();
    QDialog::accept();
}
