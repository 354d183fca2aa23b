/*
 * Builds the filter row, the report list and the action buttons of the fax history, and forwards
 * clicks, selection changes and posted messages to a CFaxHistory object. The logic calls back
 * through the view methods to read the filters as one query and to fill, read or empty the list.
 * Each row carries its task id as item data, which links a line on screen to a fax task. Start
 * must run after construction to begin the work, and the logic's OnDestroy runs once, either in
 * done() or in the destructor.
 */
#include "FaxHistoryDlg.h"

#include "client/admin/AdminFaxRows.h"
#include "client/admin/CmdConnection.h"
#include "common/ui/ReportCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

// Sorts the indexes ascending, so a selection reported as 4, 1, 3 comes back as 1, 3, 4. Code that
// deletes by these indexes has to go from the last to the first, since each removal moves the rows
// below it up. With nothing selected the result is empty.
QList<int> SelectedReportRows(const CReportCtrl *list)
{
    QVector<int> rows;
    list->GetSelectedItems(&rows, nullptr);
    QList<int> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

namespace {

QPushButton *Button(QWidget *parent, int id, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    return button;
}

} // namespace

CFaxHistoryDlg::CFaxHistoryDlg(QWidget *parent,
                               FaxHistoryServices services,
                               std::unique_ptr<ICommandConnection> member,
                               AdminTimings timings)
    : CAdminDialogBase(parent)
    , m_member(member ? std::move(member) : std::make_unique<CCmdConnection>())
{
    setObjectName(QStringLiteral("184"));
    setWindowTitle(tr("Fax History"));
    m_user = new QComboBox(this);
    m_user->setObjectName(QString::number(kUser));
    m_user->setMinimumContentsLength(12);
    // Read once, so both ends of the default range, yesterday to today, come from the same date
    // even around midnight.
    const QDate today = QDate::currentDate();
    m_begin = new QDateEdit(today.addDays(-1), this);
    m_begin->setObjectName(QStringLiteral("1126"));
    m_begin->setCalendarPopup(true);
    m_end = new QDateEdit(today, this);
    m_end->setObjectName(QStringLiteral("1127"));
    m_end->setCalendarPopup(true);
    m_send = new QCheckBox(tr("Send"), this);
    m_send->setObjectName(QString::number(kSend));
    m_send->setChecked(true);
    m_receive = new QCheckBox(tr("Receive"), this);
    m_receive->setObjectName(QString::number(kReceive));
    m_receive->setChecked(true);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("1188"));
    auto *search = Button(this, kSearch, tr("Search"));
    m_list = new CReportCtrl(this);
    m_list->setObjectName(QStringLiteral("1132"));
    m_list->SetColumnHeader(AdminFaxRows::HistoryHeader());
    auto *view = Button(this, kView, tr("View Content"));
    auto *remove = Button(this, kDelete, tr("Permanently Delete"));
    auto *exportLog = Button(this, kExport, tr("Export Log"));
    // The list starts empty, so there is nothing to view, delete or export yet.
    view->setEnabled(false);
    remove->setEnabled(false);
    exportLog->setEnabled(false);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(tr("User Name:"), this));
    filters->addWidget(m_user);
    filters->addWidget(new QLabel(tr("Time from"), this));
    filters->addWidget(m_begin);
    filters->addWidget(new QLabel(tr("to"), this));
    filters->addWidget(m_end);
    filters->addWidget(m_send);
    filters->addWidget(m_receive);
    filters->addWidget(new QLabel(tr("Fax Number:"), this));
    filters->addWidget(m_number);
    filters->addWidget(search);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(view);
    buttons->addWidget(exportLog);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(900, 420);

    // The widgets must exist by now, because the view methods use them unchecked. m_member is
    // declared before m_logic and so outlives it.
    m_logic = std::make_unique<CFaxHistory>(*this, *m_member, *this, std::move(services), timings);
    connect(search, &QPushButton::clicked, this, [this] { m_logic->OnSearch(); });
    connect(view, &QPushButton::clicked, this, [this] { m_logic->OnView(); });
    connect(remove, &QPushButton::clicked, this, [this] { m_logic->OnDelete(); });
    connect(exportLog, &QPushButton::clicked, this, [this] { m_logic->OnExport(); });
    // The clicked signal comes from the user only; a setChecked() from code does not run these
    // handlers.
    connect(m_send, &QCheckBox::clicked, this, [this] { m_logic->OnSendClicked(); });
    connect(m_receive, &QCheckBox::clicked, this, [this] { m_logic->OnReceiveClicked(); });
    // This listens to the selection model the list has at this moment. A later setModel() on the
    // list would bring a new selection model, and the connection would no longer report changes.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_logic->OnSelectionChanged();
    });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { m_logic->OnView(); });
}

CFaxHistoryDlg::~CFaxHistoryDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    // Covers a dialog that is deleted without having been closed through done().
    if (!m_destroyed)
        m_logic->OnDestroy();
}

bool CFaxHistoryDlg::Start()
{
    return m_logic->OnInitDialog();
}

void CFaxHistoryDlg::SetUsers(const QStringList &entries)
{
    m_user->clear();
    m_user->addItems(entries);
    // An empty list gives index -1, which GetQuery then passes on as userIndex; otherwise the
    // first entry is chosen.
    m_user->setCurrentIndex(entries.isEmpty() ? -1 : 0);
}

FaxHistoryQuery CFaxHistoryDlg::GetQuery() const
{
    FaxHistoryQuery q;
    q.userIndex = m_user->currentIndex();
    q.userText = m_user->currentText();
    q.begin = m_begin->date();
    q.end = m_end->date();
    q.send = m_send->isChecked();
    q.receive = m_receive->isChecked();
    q.number = m_number->text();
    return q;
}

void CFaxHistoryDlg::InsertRow(const QStringList &cells, uint32_t taskId)
{
    // The id is attached to the row that InsertItem returns, not to an assumed row 0, so text and
    // id stay together.
    const int row = m_list->InsertItem(0, cells);
    m_list->SetItemData(row, taskId);
}

void CFaxHistoryDlg::RemoveRow(int row)
{
    m_list->DeleteItem(row);
}

void CFaxHistoryDlg::RemoveAllRows()
{
    m_list->DeleteAllItems();
}

int CFaxHistoryDlg::RowCount() const
{
    return m_list->GetItemCount();
}

QString CFaxHistoryDlg::RowText(int row, int column) const
{
    return m_list->GetItemText(row, column);
}

uint32_t CFaxHistoryDlg::RowTaskId(int row) const
{
    // The cast loses nothing for rows made by InsertRow, which stores a 32-bit id.
    return uint32_t(m_list->GetItemData(row));
}

QList<int> CFaxHistoryDlg::SelectedRows() const
{
    return SelectedReportRows(m_list);
}

QString CFaxHistoryDlg::AskExportPath(const QString &suggestedName)
{
    // Returns an empty string when the user cancels.
    return QFileDialog::getSaveFileName(this, QString(), suggestedName, tr("CSV (*.csv)"));
}

bool CFaxHistoryDlg::ExportRows(const QString &path)
{
    // This mode empties an existing file, and binary mode keeps line ends exactly as ExportText
    // writes them.
    FILE *file = std::fopen(path.toLocal8Bit().constData(), "w+b");
    if (!file)
        return false;
    const bool ok = m_list->ExportText(file);
    // fclose stands first so that the file is closed even when the export failed. Its result
    // counts too, since buffered data may fail to reach the disk only at closing.
    return std::fclose(file) == 0 && ok;
}

bool CFaxHistoryDlg::OnPosted(MSG &msg)
{
    return m_logic->OnMessage(msg);
}

void CFaxHistoryDlg::done(int result)
{
    if (!m_destroyed) {
        // Set before the call, so that neither a nested done() nor the destructor runs OnDestroy
        // again.
        m_destroyed = true;
        m_logic->OnDestroy();
    }
    CAdminDialogBase::done(result);
}
