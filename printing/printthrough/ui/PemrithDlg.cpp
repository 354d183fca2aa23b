/*
 * Shows the documents in a two-column list and runs the core's work on the window's own thread, so
 * normal event handling stands still until the run ends. Two callbacks set on the core keep the
 * window current meanwhile: one rewrites a row's status, the other moves the progress bar and lets
 * paint events through. OnInitDialog must follow the constructor, once the core has its rows, to
 * fill the list and decide whether to start without a click. A run that ends well closes the
 * dialog; otherwise it stays open with the statuses.
 */
#include "PemrithDlg.h"

#include "printing/printthrough/PemrithTables.h"
#include "printing/printthrough/PrintThrough.h"

#include "common/ui/ReportCtrl.h"
#include "platform/settings/Registry.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

constexpr UINT IdsAbout = 101;
constexpr UINT IdsCaption = 110;
constexpr UINT IdsPrompt = 111;
constexpr UINT IdsMerge = 112;
constexpr UINT IdsStart = 113;
constexpr UINT IdsCancel = 114;
constexpr UINT IdsStatusColumn = 106;
constexpr UINT IdsFileColumn = 107;

} // namespace

CPemrithDlg::CPemrithDlg(CPrintThrough &core, QWidget *parent)
    : QDialog(parent)
    , m_core(core)
    , m_list(new CReportCtrl(this))
    , m_merge(new QCheckBox(LoadString(IdsMerge), this))
    , m_start(new QPushButton(LoadString(IdsStart), this))
    , m_cancel(new QPushButton(LoadString(IdsCancel), this))
    , m_wait(new QProgressBar(this))
{
    setWindowTitle(LoadString(IdsCaption));
    // The window system shows the icon in the title bar, the task bar and when minimised.
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_list->setObjectName(QStringLiteral("list"));
    m_merge->setObjectName(QStringLiteral("merge"));
    m_start->setObjectName(QStringLiteral("start"));
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_merge->setVisible(false);
    // The hidden test button: which office versions the registry names.
    auto *checkOffice = new QPushButton(QStringLiteral("CheckOffice"), this);
    checkOffice->setObjectName(QStringLiteral("CheckOffice"));
    checkOffice->setVisible(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_merge);
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    buttons->addWidget(checkOffice);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(LoadString(IdsPrompt), this));
    layout->addWidget(m_list);
    m_wait->setObjectName(QStringLiteral("waiting"));
    m_wait->setTextVisible(false);
    m_wait->setVisible(false);
    layout->addWidget(m_wait);
    layout->addLayout(buttons);
    resize(420, 260);

    m_start->setDefault(true);
    connect(m_start, &QPushButton::clicked, this, &CPemrithDlg::OnStart);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(checkOffice, &QPushButton::clicked, this, &CPemrithDlg::OnCheckOffice);
    m_core.m_rowChanged = [this](int row) { ShowRow(row); };
    m_core.m_waiting = [this](int, DWORD waited, DWORD bound) { ShowWaiting(waited, bound); };
}

CPemrithDlg::~CPemrithDlg()
{
    // The core outlives the dialog and both callbacks hold its address, so they are cleared here.
    m_core.m_rowChanged = nullptr;
    m_core.m_waiting = nullptr;
}

void CPemrithDlg::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(LoadString(IdsAbout), this, &CPemrithDlg::ShowAbout);
    menu.exec(event->globalPos());
}

void CPemrithDlg::ShowAbout()
{
    QString version = QStringLiteral(ORVANE_FILE_VERSION);
    // Commas become dots and spaces go, so a version written "1, 2, 0, 5" would read 1.2.0.5.
    version.replace(u',', u'.');
    version.remove(u' ');
    QMessageBox::about(this, LoadString(IdsCaption), QStringLiteral("Pemrith\nbuild ") + version);
}

void CPemrithDlg::OnInitDialog()
{
    m_list->InsertColumn(0, LoadString(IdsStatusColumn), 0, 50);
    m_list->InsertColumn(1, LoadString(IdsFileColumn), 0, 320);
    const auto &rows = m_core.Rows();
    for (int i = 0; i < rows.size(); ++i) {
        m_list->InsertItem(i, {rows[i].status, rows[i].path});
        const DWORD color = m_core.RowTextColor(i);
        // DWORD(-1) means the list's default colour, so only rows that cannot be handled are
        // coloured, in both columns.
        if (color != DWORD(-1)) {
            m_list->Model()->SetItemTextColor(i, 0, color);
            m_list->Model()->SetItemTextColor(i, 1, color);
        }
    }
    // The tick matters even while the box is hidden, because OnStart passes it on. A single
    // picture leaves it unticked and so takes the per-document path.
    m_merge->setChecked(m_core.ShowsMergeBox());
    m_merge->setVisible(m_core.ShowsMergeBox());
    if (m_core.StartsAtOnce())
        QTimer::singleShot(0, this, &CPemrithDlg::OnStart);
}

void CPemrithDlg::OnStart()
{
    // The disabled button doubles as the "already started" mark for both the timer and a click. It
    // is not enabled again, so a dialog makes one run.
    if (!m_start->isEnabled())
        return;
    m_start->setEnabled(false);
    // Every step blocks this thread; what failed stays on screen until the user closes.
    if (m_core.Start(m_merge->isChecked()))
        accept();
}

void CPemrithDlg::ShowRow(int row)
{
    const QString status = m_core.Rows().value(row).status;
    m_list->SetItemText(row, 0, status);
    // A status longer than the column ("Timed out", a failure's reason) widens it.
    const int needed = m_list->fontMetrics().horizontalAdvance(status) + 16;
    // The column only grows; a shorter status later does not narrow it.
    if (m_list->columnWidth(0) < needed)
        m_list->setColumnWidth(0, needed);
    // A new status means the last wait is over; the next wait shows the bar again.
    m_wait->setVisible(false);
    // Painted at once, because an update() would stay queued while the run blocks the event loop.
    m_list->viewport()->repaint();
}

void CPemrithDlg::ShowWaiting(DWORD waited, DWORD bound)
{
    // The bar takes int while the times are unsigned 32-bit, hence the cap at INT_MAX. With a
    // bound of 30000 ms, 7500 ms waited fills a quarter, and a wait past the bound shows as full.
    m_wait->setRange(0, int(std::min<DWORD>(bound, INT_MAX)));
    m_wait->setValue(int(std::min(waited, bound)));
    m_wait->setVisible(true);
    // The step blocks this thread: paint, but keep the user's input for after it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CPemrithDlg::OnCheckOffice()
{
    // OfficeFlags supplies the registry keys and this lambda returns the "Path" value of each from
    // LocalMachine; CheckOfficeText then words the resulting flags.
    const unsigned flags = OfficeFlags([](const QString &key) {
        QString path;
        RegReadString(RegistryHive::LocalMachine, key, u"Path", &path);
        return path;
    });
    MessageBox(0, CheckOfficeText(flags), QString(), MB_OK);
}
