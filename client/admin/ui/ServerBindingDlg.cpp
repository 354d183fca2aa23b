#include "ServerBindingDlg.h"

#include "client/admin/AccountStrings.h"
#include "client/admin/CmdConnection.h"
#include "common/ui/ReportCtrl.h"
#include "platform/ui/StringTable.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// A button at (x, y), at least `width` wide and as wide as its text needs.
QPushButton *NewButton(QWidget *parent, const QString &text, int id, int x, int y, int width)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    // The text and the button's frame and margins (not the style's smallest button).
    const int need = button->fontMetrics().horizontalAdvance(QString(text).remove(u'&')) + 16;
    button->setGeometry(x, y, std::max(width, need), 24);
    return button;
}

} // namespace

CServerBindingDlg::CServerBindingDlg(IReceiveConnections &receivers,
                                     QWidget *parent,
                                     std::unique_ptr<ICommandConnection> connection,
                                     AdminTimings timings)
    : CAdminDialogBase(parent)
    , m_connection(connection ? std::move(connection) : std::make_unique<CCmdConnection>())
{
    setObjectName(QStringLiteral("191"));
    setWindowTitle(tr("Orvane Servers Binding"));
    m_list = new CReportCtrl(this);
    m_list->setObjectName(QString::number(kList));
    m_list->setGeometry(10, 10, 440, 214);
    m_list->InsertColumn(0, LoadString(IDS_BIND_COL_ADDRESS), 0, 200);
    m_list->InsertColumn(1, LoadString(IDS_BIND_COL_ID), 0, 120);
    m_list->InsertColumn(2, LoadString(IDS_BIND_COL_STATUS), 0, 80);
    // The columns keep their widths; the last takes what the list gains when it grows.
    m_list->GetHeaderCtrl()->setStretchLastSection(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Placed by geometry: the layout record keeps each control's distances to the edges. The
    // row below the list takes the widths its texts need, and the dialog widens with it.
    auto *label = new QLabel(tr("Server Address:"), this);
    label->setObjectName(QStringLiteral("1215"));
    const int labelWidth = std::max(100, label->sizeHint().width());
    label->setGeometry(10, 236, labelWidth, 24);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QString::number(kAddress));
    m_address->setMaxLength(255);
    m_address->setGeometry(label->geometry().right() + 3, 236, 150, 24);
    auto *add = NewButton(this, tr("Add"), kAdd, m_address->geometry().right() + 7, 236, 70);
    auto *remove = NewButton(this, tr("Remove"), kRemove, add->geometry().right() + 5, 236, 70);
    const int width = std::max(460, remove->geometry().right() + 1 + 48);
    auto *refresh = NewButton(this, tr("Refresh"), kRefresh, 0, 268, 80);
    refresh->move(width - 10 - refresh->width(), 268);
    resize(width, 300);
    m_list->setGeometry(10, 10, width - 20, 214);
    using A = CAnchorLayout::Anchor;
    AnchorControls({{kList, A::Stretch},
                    {1215, A::BottomLeft},
                    {kAddress, A::BottomLeft},
                    {kAdd, A::BottomLeft},
                    {kRemove, A::BottomLeft},
                    {kRefresh, A::BottomRight}});
    m_logic
        = std::make_unique<CServerBinding>(*this, *m_connection, *this, *this, receivers, timings);
    connect(add, &QPushButton::clicked, this, [this] { m_logic->OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { m_logic->OnRemove(); });
    connect(refresh, &QPushButton::clicked, this, [this] { m_logic->OnRefresh(); });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_logic->OnSelChange();
    });
    m_logic->OnInitDialog();
}

CServerBindingDlg::~CServerBindingDlg()
{
    // Nothing may reach WindowProc once the logic starts to go.
    DestroyHandle();
    m_logic->OnDestroy();
}

void CServerBindingDlg::ShowRows(const QList<BindRow> &rows)
{
    m_list->DeleteAllItems();
    for (int i = 0; i < rows.size(); ++i)
        m_list->InsertItem(i, {rows[i].address, rows[i].serverId, rows[i].status});
}

int CServerBindingDlg::SelectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString CServerBindingDlg::AddressText() const
{
    return m_address->text();
}

void CServerBindingDlg::OnTimerTick(UINT_PTR id)
{
    m_logic->OnTimer(id);
}

bool CServerBindingDlg::OnPosted(MSG &msg)
{
    return m_logic->OnMessage(msg);
}

void CServerBindingDlg::done(int result)
{
    m_logic->OnDestroy();
    CAdminDialogBase::done(result);
}
