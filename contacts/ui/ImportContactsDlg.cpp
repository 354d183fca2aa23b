/*
 * Previews a sheet in a table, lets the user match its columns to contact fields and puts the
 * matching into the sheet on OK. The sheet belongs to the caller, must already be read when the
 * dialog is built and must outlive it. m_columns holds the matching, and the table headers mirror
 * it. A tab change runs SelectSheet and then fillPreview; a header click goes through the menu to
 * ChooseField. OnOK closes the dialog once Apply has succeeded, and the group getters have their
 * values from then on.
 */
#include "ImportContactsDlg.h"

#include "AddressBookIcon.h"
#include "contacts/ContactsModule.h"
#include "contacts/XLSSheet.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

CImportContactsDlg::CImportContactsDlg(QWidget *parent,
                                       CXLSSheet &sheet,
                                       const CContactGroupList &groups)
    : QDialog(parent)
    , m_sheet(sheet)
{
    setObjectName(QStringLiteral("5053"));
    setWindowTitle(tr("Import Contacts"));
    setWindowIcon(AddressBookIcon());
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("5052"));
    m_tabs->setExpanding(false);
    layout->addWidget(m_tabs);
    m_preview = new QTableWidget(this);
    m_preview->setObjectName(QStringLiteral("5051"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_preview->verticalHeader()->hide();
    m_preview->setMinimumSize(520, 260);
    layout->addWidget(m_preview, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(tr("Import to"), this));
    m_cmbGroup = new QComboBox(this);
    m_cmbGroup->setObjectName(QStringLiteral("5043"));
    m_cmbGroup->setMinimumWidth(140);
    // The ID travels as item data, so OnOK can read it from the current entry without a lookup in
    // the group list.
    for (const auto &group : groups)
        m_cmbGroup->addItem(group->sName, group->nID);
    bottom->addWidget(m_cmbGroup);
    bottom->addStretch(1);
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QString::number(IDOK));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QString::number(IDCANCEL));
    cancel->setAutoDefault(false);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    if (m_sheet.IsWorkbook()) {
        // A copy of each name, because the cut is for the tab title alone: "Sheet1$" shows as
        // "Sheet1", while lstSheets keeps the full name that SelectSheet is given later.
        for (QString name : m_sheet.lstSheets) {
            if (name.endsWith(u'$'))
                name.chop(1);
            m_tabs->addTab(name);
        }
        // A current sheet that is not in the list gives -1, and the first tab is chosen instead.
        const qsizetype current = m_sheet.lstSheets.indexOf(m_sheet.sSheet);
        m_tabs->setCurrentIndex(current >= 0 ? int(current) : 0);
    } else {
        // The one tab of a text file, named after its format.
        m_tabs->addTab(QStringLiteral("CSV"));
    }
    // Connected after the tabs are in place, since adding the first tab and setting the current
    // one also emit currentChanged and would read a sheet again. The sheet already loaded is shown
    // by the fillPreview call below.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) { OnSelchangeTab(index); });
    connect(m_preview->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        headerClicked(column);
    });
    fillPreview();
    // The window never gets smaller than it opens.
    setMinimumSize(sizeHint());
}

void CImportContactsDlg::fillPreview()
{
    // The matching is set up before any header is built, because headerText takes each column's
    // title from m_columns.
    m_columns.Reset(m_sheet.nColumns);
    m_columns.Preselect(m_sheet.lstHeader, m_sheet.lstRows);
    // This drops the old cells and headers but keeps the table's size, so both counts are set
    // again for the new sheet.
    m_preview->clear();
    m_preview->setColumnCount(m_sheet.nColumns);
    m_preview->setRowCount(static_cast<int>(m_sheet.lstRows.size()));
    for (int c = 0; c < m_sheet.nColumns; ++c)
        m_preview->setHorizontalHeaderItem(c, new QTableWidgetItem(headerText(c)));
    // 80 wide, or as wide as the header's lines need in the font.
    for (int c = 0; c < m_sheet.nColumns; ++c)
        m_preview->setColumnWidth(c,
                                  std::max(80, m_preview->horizontalHeader()->sectionSizeHint(c)));
    for (size_t r = 0; r < m_sheet.lstRows.size(); ++r) {
        const QStringList &row = m_sheet.lstRows[r];
        // Rows may be shorter than the sheet is wide: with nColumns 4, a row of two texts fills
        // columns 0 and 1 and leaves the others without an item. Texts beyond nColumns are not
        // shown.
        for (int c = 0; c < m_sheet.nColumns && c < row.size(); ++c)
            m_preview->setItem(int(r), c, new QTableWidgetItem(row[c]));
    }
}

void CImportContactsDlg::headerClicked(int column)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("5066"));
    for (const CImportColumns::Field &field : CImportColumns::kFields) {
        QAction *action = menu.addAction(LoadContactString(field.label));
        action->setData(field.command);
        action->setEnabled(m_columns.IsEnabled(field.command));
    }
    menu.addSeparator();
    menu.addAction(tr("Ignore"))->setData(CImportColumns::kIgnoreCommand);
    // Closing the menu without a choice returns null, and the column keeps its field.
    if (QAction *chosen = menu.exec(QCursor::pos()))
        ChooseField(column, chosen->data().toInt());
}

void CImportContactsDlg::ChooseField(int column, int command)
{
    // When Choose refuses the command, the header stays as it is.
    if (m_columns.Choose(column, command))
        m_preview->setHorizontalHeaderItem(column, new QTableWidgetItem(headerText(column)));
}

QString CImportContactsDlg::headerText(int column) const
{
    // The file's own header above the field the column goes to.
    const QString own = m_sheet.lstHeader.value(column);
    // A file header "Phone" gives two lines, "Phone" above the field title. A column past the end
    // of lstHeader yields an empty string from value() and shows the field title alone.
    return own.isEmpty() ? m_columns.Title(column) : own + u'\n' + m_columns.Title(column);
}

void CImportContactsDlg::OnSelchangeTab(int index)
{
    // Tabs were added in the order of lstSheets, so the tab index is the sheet index. The single
    // tab of a text file stands for no sheet, and the index is -1 when no tab is current.
    if (!m_sheet.IsWorkbook() || index < 0 || index >= m_sheet.lstSheets.size())
        return;
    // With any result but 1 the preview and the matching stay those of the sheet shown before.
    if (m_sheet.SelectSheet(m_sheet.lstSheets[index]) == 1)
        fillPreview();
}

void CImportContactsDlg::OnOK()
{
    // A failed Apply keeps the dialog open for another try, with the group members not yet set.
    if (!m_columns.Apply(m_sheet)) {
        ContactsMessageBox(LoadContactString(50086), MB_ICONWARNING);
        return;
    }
    // With no groups to choose from there is no current entry, which gives the ID 0 and an empty
    // name.
    m_groupId = m_cmbGroup->currentData().toInt();
    m_groupName = m_cmbGroup->currentText();
    accept();
}
