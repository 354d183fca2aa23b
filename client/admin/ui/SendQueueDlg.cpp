/*
 * Lists queued faxes in a report list and passes button clicks, selection changes and double
 * clicks to a CSendQueue logic object. The logic works back through the view methods, which add,
 * remove and read rows; each row carries its task id as item data. Building the dialog loads
 * nothing: Start runs the logic's OnInitDialog. Posted messages reach the logic through OnPosted,
 * and m_destroyed makes sure it is ended once, by done or by the destructor.
 */
#include "SendQueueDlg.h"

#include "FaxHistoryDlg.h"

#include "client/admin/AdminFaxRows.h"
#include "common/ui/ReportCtrl.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

CSendQueueDlg::CSendQueueDlg(QWidget *parent, SendQueueServices services, AdminTimings timings)
    : CAdminDialogBase(parent)
{
    setObjectName(QStringLiteral("1202"));
    setWindowTitle(tr("Orvane Fax Sending Task Queue"));
    m_list = new CReportCtrl(this);
    m_list->setObjectName(QStringLiteral("1203"));
    m_list->SetColumnHeader(AdminFaxRows::QueueHeader());
    const auto button = [this](int id, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        return b;
    };
    auto *stop = button(kStop, tr("Stop Sending"));
    auto *selectAll = button(kSelectAll, tr("Select All"));
    auto *refresh = button(kRefresh, tr("Refresh"));
    auto *view = button(kView, tr("View Content"));
    // With no row selected yet there is nothing to stop or view, so these begin disabled and wait
    // for EnableControl; Refresh is usable from the beginning.
    stop->setEnabled(false);
    view->setEnabled(false);
    selectAll->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(stop);
    buttons->addWidget(view);
    buttons->addStretch();
    buttons->addWidget(selectAll);
    buttons->addWidget(refresh);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(760, 360);

    // Created before the signals are connected, because every handler below uses m_logic without a
    // null check.
    m_logic = std::make_unique<CSendQueue>(*this, *this, std::move(services), timings);
    connect(stop, &QPushButton::clicked, this, [this] { m_logic->OnStop(); });
    connect(selectAll, &QPushButton::clicked, this, [this] { m_logic->OnSelectAll(); });
    connect(refresh, &QPushButton::clicked, this, [this] { m_logic->OnRefresh(); });
    connect(view, &QPushButton::clicked, this, [this] { m_logic->OnView(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_logic->OnSelectionChanged();
    });
    // A double click takes the same path as the View Content button, but does not depend on that
    // button being enabled.
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { m_logic->OnView(); });
}

CSendQueueDlg::~CSendQueueDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    // A dialog closed through done has already ended its logic; this covers one deleted without
    // being closed.
    if (!m_destroyed)
        m_logic->OnDestroy();
}

void CSendQueueDlg::Start()
{
    m_logic->OnInitDialog();
}

void CSendQueueDlg::InsertRow(const QStringList &cells, uint32_t taskId)
{
    // Position 0 asks for the top of the list. The task id is attached to the row index that the
    // list returns, not to an assumed 0, so text and id stay on the same row.
    const int row = m_list->InsertItem(0, cells);
    m_list->SetItemData(row, taskId);
}

void CSendQueueDlg::RemoveRow(int row)
{
    m_list->DeleteItem(row);
}

void CSendQueueDlg::RemoveAllRows()
{
    m_list->DeleteAllItems();
}

int CSendQueueDlg::RowCount() const
{
    return m_list->GetItemCount();
}

QString CSendQueueDlg::RowText(int row, int column) const
{
    return m_list->GetItemText(row, column);
}

uint32_t CSendQueueDlg::RowTaskId(int row) const
{
    // Narrowing the item data loses nothing, since InsertRow stored a 32-bit id there.
    return uint32_t(m_list->GetItemData(row));
}

QList<int> CSendQueueDlg::SelectedRows() const
{
    return SelectedReportRows(m_list);
}

void CSendQueueDlg::SelectAllRows()
{
    m_list->selectAll();
    // Clicking the button can take the focus away from the list; giving it back lets the keyboard
    // act on the new selection.
    m_list->setFocus();
}

bool CSendQueueDlg::OnPosted(MSG &msg)
{
    return m_logic->OnMessage(msg);
}

void CSendQueueDlg::done(int result)
{
    if (!m_destroyed) {
        // Set before the call, so that a nested done during OnDestroy cannot end the logic a
        // second time.
        m_destroyed = true;
        m_logic->OnDestroy();
    }
    CAdminDialogBase::done(result);
}
