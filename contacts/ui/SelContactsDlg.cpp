/*
 * Lets the user move entries between a list of contacts and a list of recipients, and builds
 * sRecipients on OK. The state lives in m_model, and the widgets show a copy that Render rebuilds.
 * A command first passes the selected rows to the model, then runs the model's handler, then
 * renders. m_rendering keeps the signals of a rebuild from being taken for user input. sUserName
 * must be set before DoModal, since the path of the store is made from it.
 */
#include "SelContactsDlg.h"

#include "ContactsDlg.h"
#include "ReportList.h"
#include "contacts/ContactsModule.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CSelContactsDlg::CSelContactsDlg(QWidget *parent)
    : QDialog(parent)
    , m_model(contactList, ModuleDataFolder() + QStringLiteral("UserList.ini"))
{
    setObjectName(QStringLiteral("5016"));
    setWindowTitle(tr("Select Recipients"));
    // The default opens the address book of the same account with a contact list of its own, hence
    // the copied bUseODBC. The names are read when it runs, not when the dialog is built, so
    // sUserName may be set later.
    editContacts = [this] {
        CContactsDlg dlg(nullptr);
        dlg.sUserName = sUserName;
        dlg.contactList.bUseODBC = contactList.bUseODBC;
        dlg.DoModal();
    };

    auto *grid = new QGridLayout(this);
    m_cmbGroups = new QComboBox(this);
    m_cmbGroups->setObjectName(QStringLiteral("5043"));
    grid->addWidget(m_cmbGroups, 0, 0);

    // Both lists get the same two columns, name and fax, which lets one fill routine in Render
    // serve both.
    auto list = [&](int id) {
        auto *ctrl
            = new CReportList(this,
                              QString::number(id),
                              {{LoadContactString(50051), 80}, {LoadContactString(50052), 105}});
        ctrl->setMinimumSize(220, 260);
        return ctrl;
    };
    m_lstContacts = list(5002);
    m_lstRecipients = list(5003);
    grid->addWidget(m_lstContacts, 1, 0);
    grid->addWidget(m_lstRecipients, 1, 2);

    auto button = [this](int id, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        // Keeps the Enter key with OK even when another button has the focus.
        b->setAutoDefault(false);
        return b;
    };
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    m_btnAdd = button(5045, QStringLiteral(">"));
    m_btnAddAll = button(5005, QStringLiteral(">>"));
    m_btnRemove = button(5004, QStringLiteral("<"));
    m_btnRemoveAll = button(5006, QStringLiteral("<<"));
    for (QPushButton *b : {m_btnAdd, m_btnAddAll, m_btnRemove, m_btnRemoveAll})
        middle->addWidget(b);
    middle->addStretch(1);
    grid->addLayout(middle, 1, 1);

    auto *bottom = new QHBoxLayout;
    QPushButton *edit = button(5011, tr("Edit Contacts"));
    bottom->addWidget(edit);
    bottom->addStretch(1);
    QPushButton *ok = button(IDOK, tr("OK"));
    ok->setDefault(true);
    QPushButton *cancel = button(IDCANCEL, tr("Cancel"));
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    grid->addLayout(bottom, 2, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    connect(m_btnAdd, &QPushButton::clicked, this, [this] { command(&CSelContactsModel::Add); });
    connect(m_btnAddAll, &QPushButton::clicked, this, [this] {
        command(&CSelContactsModel::AddAll);
    });
    connect(m_btnRemove, &QPushButton::clicked, this, [this] {
        command(&CSelContactsModel::Remove);
    });
    connect(m_btnRemoveAll, &QPushButton::clicked, this, [this] {
        command(&CSelContactsModel::RemoveAll);
    });
    // Acts on the whole selection, as the button does, not on the item that the signal carries.
    connect(m_lstContacts, &QTreeWidget::itemDoubleClicked, this, [this] {
        command(&CSelContactsModel::Add);
    });
    connect(m_lstRecipients, &QTreeWidget::itemDoubleClicked, this, [this] {
        command(&CSelContactsModel::Remove);
    });
    for (CReportList *ctrl : {m_lstContacts, m_lstRecipients})
        connect(ctrl, &QTreeWidget::itemSelectionChanged, this, [this] { syncSelection(); });
    connect(m_cmbGroups, &QComboBox::currentIndexChanged, this, [this] {
        // Render clears and refills this combo box, which changes its index; without the check it
        // would start itself again from within.
        if (m_rendering)
            return;
        // The selected places refer to the rows now on screen, so they are passed on before
        // ShowContacts changes the filter.
        syncSelection();
        m_model.ShowContacts(m_cmbGroups->currentData().toInt());
        Render();
    });
    connect(edit, &QPushButton::clicked, this, [this] { OnButtonEditContacts(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the buttons from the model before anything is loaded.
    updateBtnsState();
}

CSelContactsDlg::~CSelContactsDlg() = default;

int CSelContactsDlg::DoModal()
{
    // The result is not used: the dialog opens even when nothing could be loaded.
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

int CSelContactsDlg::OnInitDialog()
{
    // Without an account there is no path to build, so the store stays closed and the group box
    // and the lists stay empty.
    if (sUserName.isEmpty())
        return 0;
    sDBPath = ModuleDataFolder() + QStringLiteral("FaxFiles/") + sUserName
              + QStringLiteral("/Contacts.dat");
    contactList.Init(sDBPath);
    const bool loaded = m_model.Load();
    // Rendered after a failed load too, so the two fixed entries of the group box are there in any
    // case.
    Render();
    return loaded ? 1 : 0;
}

void CSelContactsDlg::OnOK()
{
    syncSelection();
    // Filled before accept, so the caller finds it when DoModal returns. A cancel does not touch
    // it.
    sRecipients = m_model.BuildRecipients();
    accept();
}

void CSelContactsDlg::OnButtonEditContacts()
{
    if (sUserName.isEmpty())
        return;
    syncSelection();
    // The address book opens the account's file on its own; the picker lets go of it meanwhile.
    contactList.DeInit();
    // This call must not return before the address book has closed, because the store is opened
    // again right after it. A replacement for editContacts has to block in the same way.
    editContacts();
    contactList.Init(sDBPath);
    // Follows Init because the groups and contacts may have changed in the address book, and comes
    // before Render, which shows what the model holds.
    m_model.Reload();
    Render();
}

void CSelContactsDlg::command(void (CSelContactsModel::*handler)())
{
    // The handler works on the selection stored in the model, so the widgets' selection has to get
    // there first.
    syncSelection();
    (m_model.*handler)();
    Render();
}

void CSelContactsDlg::Render()
{
    // The lists block their own signals in Fill, but the combo box does not, so the flag must be
    // set before clear and stay set until the lists are filled.
    m_rendering = true;
    m_cmbGroups->clear();
    m_cmbGroups->addItem(LoadContactString(50059), CSelContactsModel::kAllContacts);
    m_cmbGroups->addItem(LoadContactString(50085), CSelContactsModel::kInternalUsers);
    for (const auto &group : m_model.Groups())
        m_cmbGroups->addItem(group->sName, group->nID);
    // The entry is found by its ID, as its position can shift when groups come or go. If the ID
    // has no entry, findData gives -1 and the first entry, all contacts, is shown.
    const int index = m_cmbGroups->findData(m_model.Filter());
    m_cmbGroups->setCurrentIndex(index >= 0 ? index : 0);

    // Rows go in by the model's order, so the places that SelectedRows returns later are indexes
    // into the same vectors. The selected flag brings the selection back after the rebuild.
    auto fill = [](CReportList *ctrl, const std::vector<CSelContactsModel::Row> &rows) {
        QList<CReportList::Item> items;
        for (const CSelContactsModel::Row &row : rows)
            items.append({{row.name, row.fax}, row.value, row.selected});
        ctrl->Fill(items);
    };
    fill(m_lstContacts, m_model.Contacts());
    fill(m_lstRecipients, m_model.Recipients());
    m_rendering = false;
    updateBtnsState();
}

void CSelContactsDlg::syncSelection()
{
    // During a rebuild the widgets do not yet match the model, and reading them would overwrite
    // the selection it holds.
    if (m_rendering)
        return;
    m_model.SelectContacts(m_lstContacts->SelectedRows());
    m_model.SelectRecipients(m_lstRecipients->SelectedRows());
    updateBtnsState();
}

void CSelContactsDlg::updateBtnsState()
{
    // The states come from the model and not from the widgets, so a change of selection counts
    // once syncSelection has passed it on.
    const CSelContactsModel::Buttons state = m_model.ButtonsState();
    m_btnAdd->setEnabled(state.add);
    m_btnAddAll->setEnabled(state.addAll);
    m_btnRemove->setEnabled(state.remove);
    m_btnRemoveAll->setEnabled(state.removeAll);
}
