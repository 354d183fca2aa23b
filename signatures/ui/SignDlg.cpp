/*
 * Shows signature thumbnails beside a column of buttons and leaves the work to a
 * CSignDlgController, which holds the library and the selected row. DoModal copies the public
 * members into the controller, fills the list and only then runs the dialog. The four library
 * buttons go through command, which rebuilds the list when a handler returns true. Selection
 * changes go through syncSelection, which stores the row as m_nSel, so the list must keep the
 * order of m_signList.
 */
#include "SignDlg.h"

#include "SignDlgUi.h"
#include "platform/ui/MessageBox.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

CSignDlg::CSignDlg(QWidget *parent, ISignDlgUi *ui)
    : QDialog(parent)
{
    if (!ui) {
        // The class declares m_ownUi before m_ctl, so the controller built on this object is
        // destroyed before it.
        m_ownUi = std::make_unique<CSignDlgUi>(this);
        ui = m_ownUi.get();
    }
    m_ctl = std::make_unique<CSignDlgController>(*ui);

    setObjectName(QStringLiteral("6010"));
    auto *layout = new QHBoxLayout(this);
    m_listSign = new QListWidget(this);
    m_listSign->setObjectName(QStringLiteral("6003"));
    m_listSign->setViewMode(QListView::IconMode);
    m_listSign->setIconSize(QSize(CSignDlgController::kThumbSize, CSignDlgController::kThumbSize));
    m_listSign->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listSign->setMovement(QListView::Static);
    m_listSign->setResizeMode(QListView::Adjust);
    m_listSign->setSpacing(4);
    m_listSign->setMinimumSize(250, 300);
    layout->addWidget(m_listSign, 1);

    auto *buttons = new QVBoxLayout;
    auto addButton = [&](int id, const QString &text) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QString::number(id));
        // In a QDialog a focused auto-default button takes the Enter key. With this off, Enter on
        // one of these buttons goes to the default button, OK.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    connect(addButton(6001, tr("Change password")), &QPushButton::clicked, this, [this] {
        command(&CSignDlgController::OnButtonModifyPwd);
    });
    connect(addButton(6004, tr("Create from scanner")), &QPushButton::clicked, this, [this] {
        command(&CSignDlgController::OnButtonScan);
    });
    connect(addButton(6005, tr("Import from image file")), &QPushButton::clicked, this, [this] {
        command(&CSignDlgController::OnButtonImport);
    });
    connect(addButton(6002, tr("Delete the selected")), &QPushButton::clicked, this, [this] {
        command(&CSignDlgController::OnButtonDelete);
    });
    buttons->addStretch(1);
    QPushButton *cancel = addButton(IDCANCEL, tr("Cancel"));
    QPushButton *ok = addButton(IDOK, tr("OK"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    layout->addLayout(buttons);

    connect(m_listSign, &QListWidget::itemSelectionChanged, this, [this] { syncSelection(); });
    connect(m_listSign, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        m_listSign->setCurrentItem(item);
        // The double-clicked item may be selected already, and then no selection signal comes. The
        // row is stored here in any case, before OnOK asks the controller for the picture.
        syncSelection();
        OnOK();
    });
}

CSignDlg::~CSignDlg() = default;

int CSignDlg::DoModal()
{
    if (!OnInitDialog())
        return IDCANCEL;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CSignDlg::OnInitDialog()
{
    m_ctl->m_strUserName = m_strUserName;
    m_ctl->m_bManageOnly = m_bManageOnly;
    if (!m_ctl->OnInitDialog())
        return false;
    ShowSignList();
    setWindowTitle(tr("%1's Signature library").arg(m_strUserName));
    return true;
}

void CSignDlg::OnOK()
{
    // A picture left from an earlier OK is freed here, so a caller that has freed it must set
    // m_pSelSign to null before running the dialog again.
    delete m_pSelSign;
    m_pSelSign = m_ctl->OnOK().release();
    accept();
}

void CSignDlg::ShowSignList()
{
    m_listSign->clear();
    // The rebuilt list starts with nothing selected; an old row number could now point at another
    // signature.
    m_ctl->m_nSel = -1;
    for (const auto &item : m_ctl->m_library.m_signList) {
        const QImage thumb = CSignDlgController::Thumbnail(item->m_image);
        m_listSign->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), QString()));
    }
    m_listSign->setFocus();
}

void CSignDlg::MoveCurSelToTop()
{
    m_ctl->MoveCurSelToTop();
}

QString CSignDlg::LoadGlobalMemString(const QString &key)
{
    return CSignDlgController::LoadGlobalMemString(key);
}

int CSignDlg::SaveGlobalMemString(const QString &key, const QString &value)
{
    return CSignDlgController::SaveGlobalMemString(key, value);
}

void CSignDlg::command(bool (CSignDlgController::*handler)())
{
    if (((*m_ctl).*handler)())
        ShowSignList();
}

void CSignDlg::syncSelection()
{
    const QList<QListWidgetItem *> selected = m_listSign->selectedItems();
    m_ctl->m_nSel = selected.isEmpty() ? -1 : m_listSign->row(selected.front());
}
