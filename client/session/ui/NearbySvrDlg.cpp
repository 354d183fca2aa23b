/*
 * Lists servers while a search thread finds them and returns the selected row through the public
 * strings. The first show starts a timer, the timer starts the thread, and the thread's finds are
 * queued to the GUI thread, where alone the model is changed. Closing by accept or reject, like
 * the destructor, stops and joins the thread first, because its handler uses the dialog.
 */
#include "NearbySvrDlg.h"

#include "client/session/FindSvrThread.h"
#include "client/session/FoundServerModel.h"
#include "platform/ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int kSearchDelayMs = 500; // timer 7734

} // namespace

CNearbySvrDlg::CNearbySvrDlg(QWidget *parent, DiscoverySettings settings)
    : QDialog(parent)
    , m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("222"));
    m_model = new CFoundServerModel(this);
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("1213"));
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setModel(m_model);
    m_list->header()->setStretchLastSection(false);
    m_list->setColumnWidth(CFoundServerModel::COL_NAME, 200);
    m_list->setColumnWidth(CFoundServerModel::COL_ADDRESS, 100);
    m_list->setColumnWidth(CFoundServerModel::COL_ID, 90);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CNearbySvrDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNearbySvrDlg::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(420, 260);

    // Re-evaluated on every change of the list: rows come and change while the user looks.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        UpdateOk();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { UpdateOk(); });
    // Nothing is selected yet, and UpdateOk runs only on a change.
    m_ok->setEnabled(false);
}

CNearbySvrDlg::~CNearbySvrDlg()
{
    StopSearch();
}

int CNearbySvrDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Only the first show starts the timer. The timer is bound to the dialog, so it does not fire once
// the dialog is destroyed.
void CNearbySvrDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_timerStarted)
        return;
    m_timerStarted = true;
    QTimer::singleShot(kSearchDelayMs, this, [this] { StartSearch(); });
}

void CNearbySvrDlg::StartSearch()
{
    // The dialog may have closed during the delay. Accepted shows as a nonzero result, but
    // Rejected is 0 like a dialog still open, so visibility is tested too.
    if (m_thread || result() != 0 || !isVisible())
        return;
    m_thread = std::make_unique<CFindSvrThread>(m_settings);
    m_thread->SetOwner(m_hWnd);
    // Called on the search thread: only a queued call reaches the model. Calls still queued
    // when the dialog goes are dropped with it.
    m_thread->SetFoundHandler([this](const CFoundServerList::Row &row) {
        QMetaObject::invokeMethod(
            this,
            [this, row] { m_model->AddFoundServer(row.name, row.address, row.id, row.tick); },
            Qt::QueuedConnection);
    });
    m_thread->CreateThread();
}

// May be called repeatedly: once the pointer is reset, later calls return at once. The thread is
// asked to stop and then joined before its object is destroyed, so the caller waits here until it
// has ended.
void CNearbySvrDlg::StopSearch()
{
    if (!m_thread)
        return;
    m_thread->Stop();
    m_thread->Join();
    m_thread->Detach();
    m_thread.reset();
}

void CNearbySvrDlg::UpdateOk()
{
    m_ok->setEnabled(m_list->selectionModel()->hasSelection());
}

void CNearbySvrDlg::accept()
{
    // Without a selected row the dialog stays open and the search goes on.
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    StopSearch();
    const CFoundServerList::Row &row = m_model->List().At(rows.first().row());
    m_strSvrId = row.id;
    m_strSvrAddr = row.address;
    m_strSvrName = row.name;
    QDialog::accept();
}

// Escape and the window's close button come through here too, so they also stop the search.
void CNearbySvrDlg::reject()
{
    StopSearch();
    QDialog::reject();
}
