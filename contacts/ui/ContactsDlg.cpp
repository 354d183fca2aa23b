/*
 * Shows a CAddressBook in a window and passes the user's actions on to it. A button or menu action
 * goes through command(), which hands the list's selection to the book, runs the handler and
 * rebuilds the combo boxes and the list with Render(). m_rendering is set during the rebuild, so
 * that the signals it causes are not taken for choices of the user. The book is opened only after
 * the window is shown, and each way of ending leads to OnDestroy(), which acts once.
 */
#include "ContactsDlg.h"

#include "AddressBookIcon.h"
#include "AddressBookUi.h"
#include "ReportList.h"
#include "contacts/ContactsModule.h"
#include "platform/messages/Messages.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

CContactsDlg::CContactsDlg(QWidget *parent, IAddressBookUi *ui)
    : QDialog(parent)
{
    // A ui that is passed in is not owned here; without one the dialog makes its own and keeps it
    // in m_ownUi. The book is given a reference to it, so this has to come first.
    if (!ui) {
        m_ownUi = std::make_unique<CAddressBookUi>(this);
        ui = m_ownUi.get();
    }
    m_book = std::make_unique<CAddressBook>(contactList, *ui);

    setObjectName(QStringLiteral("5010"));
    setWindowTitle(tr("Contacts"));
    setWindowIcon(AddressBookIcon());
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto *layout = new QVBoxLayout(this);

    // Menu 5012.
    auto *menuBar = new QMenuBar(this);
    QMenu *import = menuBar->addMenu(tr("&Import"));
    QMenu *exportMenu = menuBar->addMenu(tr("&Export"));
    // Each action carries the CAddressBook method it stands for and runs it through command(),
    // like the buttons do.
    auto addAction
        = [this](QMenu *menu, int id, const QString &text, void (CAddressBook::*handler)()) {
              QAction *action = menu->addAction(text);
              action->setObjectName(QString::number(id));
              connect(action, &QAction::triggered, this, [this, handler] { command(handler); });
          };
    addAction(import,
              5048,
              tr("From excel file (*.csv; *.xls; *.xlsx)"),
              &CAddressBook::ImportSheet);
    addAction(import, 5049, tr("From name card file(*.vcf)"), &CAddressBook::ImportVcard);
    addAction(exportMenu, 60012, tr("Save as excel file(*.csv)"), &CAddressBook::ExportCsv);
    addAction(exportMenu, 60013, tr("Save as name card file(*.vcf)"), &CAddressBook::ExportVcard);
    layout->setMenuBar(menuBar);

    auto button = [this](int id, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        // Push buttons in a QDialog are auto-default otherwise, and Enter would press one of them.
        b->setAutoDefault(false);
        return b;
    };

    auto *top = new QHBoxLayout;
    m_cmbGroupsShow = new QComboBox(this);
    m_cmbGroupsShow->setObjectName(QStringLiteral("5017"));
    m_cmbGroupsShow->setMinimumWidth(160);
    top->addWidget(m_cmbGroupsShow);
    QPushButton *editGroups = button(5018, tr("Edit"));
    top->addWidget(editGroups);
    top->addStretch(1);
    // The search box and its button are part of the window but not offered.
    auto *find = new QLineEdit(this);
    find->setObjectName(QStringLiteral("5019"));
    find->hide();
    QPushButton *findButton = button(5020, tr("Find"));
    findButton->hide();
    layout->addLayout(top);

    m_lstContacts = new CReportList(this,
                                    QStringLiteral("5021"),
                                    {{LoadContactString(50065), 60},
                                     {LoadContactString(50076), 80},
                                     {LoadContactString(50053), 150},
                                     {LoadContactString(50052), 110},
                                     {LoadContactString(50054), 110}});
    m_lstContacts->setMinimumSize(520, 260);
    layout->addWidget(m_lstContacts, 1);

    auto *bottom = new QHBoxLayout;
    QPushButton *newButton = button(5023, tr("New"));
    m_btnModify = button(5025, tr("Modify"));
    m_btnDelete = button(5026, tr("Delete"));
    m_btnMove = button(5024, tr("Move to ->"));
    m_cmbMoveTo = new QComboBox(this);
    m_cmbMoveTo->setObjectName(QStringLiteral("5022"));
    m_cmbMoveTo->setMinimumWidth(140);
    bottom->addWidget(newButton);
    bottom->addWidget(m_btnModify);
    bottom->addWidget(m_btnDelete);
    bottom->addStretch(1);
    bottom->addWidget(m_btnMove);
    bottom->addWidget(m_cmbMoveTo);
    layout->addLayout(bottom);

    connect(newButton, &QPushButton::clicked, this, [this] { command(&CAddressBook::New); });
    connect(m_btnModify, &QPushButton::clicked, this, [this] { command(&CAddressBook::Modify); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { command(&CAddressBook::Delete); });
    connect(m_btnMove, &QPushButton::clicked, this, [this] { command(&CAddressBook::MoveToGroup); });
    connect(editGroups, &QPushButton::clicked, this, [this] { command(&CAddressBook::EditGroups); });
    connect(m_lstContacts, &QTreeWidget::itemDoubleClicked, this, [this] {
        command(&CAddressBook::Modify);
    });
    connect(m_lstContacts, &QTreeWidget::itemSelectionChanged, this, [this] { syncSelection(); });
    connect(m_cmbGroupsShow, &QComboBox::currentIndexChanged, this, [this] {
        // Filling the combo box changes its index too; reacting to that would set a filter nobody
        // chose and start Render() within itself.
        if (m_rendering)
            return;
        m_book->SetFilter(m_cmbGroupsShow->currentData().toInt());
        Render();
    });
    // The target changes nothing on display, so unlike the filter it needs no Render().
    connect(m_cmbMoveTo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_rendering)
            m_book->SetMoveTarget(m_cmbMoveTo->currentData().toInt());
    });
    // Nothing is rendered yet, so the buttons that need a selection get their first state here.
    updateCtrlsState();
}

CContactsDlg::~CContactsDlg()
{
    OnDestroy();
}

int CContactsDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CContactsDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Filled once the window shows, so that a details dialog asked for at start opens over it.
    if (!m_initDone)
        QMetaObject::invokeMethod(
            this, [this] { OnInitDialog(); }, Qt::QueuedConnection);
}

// Opens the user's book and then the number stored for the start. Returns 1 only when both went
// through, and 0 for a repeated call, a missing user name, a book that did not open or a cancelled
// number.
int CContactsDlg::OnInitDialog()
{
    if (m_initDone)
        return 0;
    m_initDone = true;
    if (sUserName.isEmpty())
        return 0;
    // The size the window has at its start becomes the smallest it can be given.
    setMinimumSize(size());
    if (!m_book->Open(sUserName)) {
        Render();
        return 0;
    }
    m_bookOpen = true;
    // The list is filled before OpenNumber(), so that it is already there behind a details dialog;
    // the second Render() shows what that dialog changed.
    Render();
    if (!m_book->OpenNumber(sFaxNumber, sNewAddress)) {
        // Cancelled: the whole address book closes once this start is over.
        QMetaObject::invokeMethod(
            this, [this] { reject(); }, Qt::QueuedConnection);
        return 0;
    }
    Render();
    return 1;
}

// Takes a number at any time. Before the start it is only stored for OnInitDialog(), and a later
// one replaces it; after the start it is opened at once, provided the book is open and the window
// has not ended.
void CContactsDlg::OpenNumber(const QString &number, const QString &address)
{
    if (number.isEmpty())
        return;
    if (!m_initDone) {
        sFaxNumber = number;
        sNewAddress = address;
        return;
    }
    if (!m_bookOpen || m_destroyed)
        return;
    // One form at a time over the book: while one is open (a former caller's details, a form
    // the user opened), a further number brings that one to the front instead of stacking.
    if (QWidget *form = QApplication::activeModalWidget(); form && form != this) {
        for (const QWidget *owner = form->parentWidget(); owner; owner = owner->parentWidget()) {
            if (owner == this) {
                form->raise();
                form->activateWindow();
                return;
            }
        }
    }
    // Render() marks rows by the book's selection, so the book must know the current one first.
    syncSelection();
    if (m_book->OpenNumber(number, address))
        Render();
}

// Handlers work on the book's own selection, which is why it is brought up to date before the
// call. Render() follows even when a handler changed nothing.
void CContactsDlg::command(void (CAddressBook::*handler)())
{
    syncSelection();
    (m_book.get()->*handler)();
    Render();
}

void CContactsDlg::Render()
{
    // clear(), addItem() and setCurrentIndex() below all can emit currentIndexChanged, and
    // refilling the list can change its selection.
    m_rendering = true;
    // Rebuilds one combo box with the group ids as item data and selects the current id again. If
    // that group is gone, the first entry is taken: all contacts in the filter, the first group in
    // the move list.
    auto fill = [](QComboBox *combo, const CContactGroupList &groups, bool all, int current) {
        combo->clear();
        if (all)
            combo->addItem(LoadContactString(50059), CAddressBook::kAllContacts);
        for (const auto &group : groups)
            combo->addItem(group->sName, group->nID);
        const int index = combo->findData(current);
        combo->setCurrentIndex(index >= 0 ? index : 0);
    };
    fill(m_cmbGroupsShow, m_book->Groups(), true, m_book->Filter());
    fill(m_cmbMoveTo, m_book->Groups(), false, m_book->MoveTarget());

    QList<CReportList::Item> items;
    for (const CAddressBook::Row &row : m_book->Rows())
        items.append({row.texts, row.id, row.selected});
    m_lstContacts->Fill(items);
    m_rendering = false;
    updateCtrlsState();
}

void CContactsDlg::syncSelection()
{
    // A half-filled list would otherwise overwrite the book's selection while Render() is still
    // reading it.
    if (m_rendering)
        return;
    m_book->SetSelection(m_lstContacts->SelectedRows());
    updateCtrlsState();
}

void CContactsDlg::updateCtrlsState()
{
    // Modify, Delete and Move act on selected contacts, so they are offered only while the book
    // has a selection.
    const bool any = m_book->HasSelection();
    m_btnModify->setEnabled(any);
    m_btnDelete->setEnabled(any);
    m_btnMove->setEnabled(any);
    m_cmbMoveTo->setEnabled(any);
}

// QDialog leads accept(), reject() and closing the window through here, so this one override
// catches them all. The window is already hidden when the book is closed.
void CContactsDlg::done(int result)
{
    QDialog::done(result);
    OnDestroy();
}

void CContactsDlg::OnDestroy()
{
    // However the window ends (OK, Cancel, the close at start, the owner deleting it), its
    // owner hears of it once and reloads its own contacts.
    if (m_destroyed)
        return;
    // Set before the book closes, so that a call arriving meanwhile, or the destructor after
    // done(), does nothing.
    m_destroyed = true;
    m_book->Close();
    // Without a window to notify, the book closes silently.
    if (hNotifyWnd)
        PostMessage(hNotifyWnd, CAddressBook::kClosedNotice, 0, 0);
}
