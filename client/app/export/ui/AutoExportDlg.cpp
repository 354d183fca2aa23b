/*
 * Shows the automatic export settings as two matching groups, received and sent, over a
 * CAutoExportSettings that holds the options. The constructor builds the widgets, loads the
 * options and fills the controls. From then on each check that toggles, and Apply, go through
 * UpdateEnabling, which copies the controls back into the options and then enables or disables
 * widgets. Every control in a group carries its numeric id as object name, and that name is how
 * the enabling rules find it.
 */
#include "AutoExportDlg.h"

#include "client/app/export/ExportStrings.h"
#include "platform/ui/FolderPicker.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using S = CAutoExportSettings;

CAutoExportDlg::CAutoExportDlg(const QString &iniPath,
                               const AutoExportOptions &app,
                               IPrinterEnum &printers,
                               AppliedHandler applied,
                               QWidget *parent)
    : QDialog(parent)
    , m_logic(iniPath, app, printers)
    , m_applied(std::move(applied))
{
    setObjectName(QStringLiteral("179"));
    setWindowTitle(tr("Fax automatic export settings"));
    // The order has to match the controls array in BuildSide entry by entry; a swapped id would
    // enable or disable the wrong widget.
    static const int recvIds[8] = {S::IDC_RECV_AUTO_PRINT,
                                   S::IDC_RECV_PRINTER,
                                   S::IDC_RECV_AUTO_SAVE,
                                   S::IDC_RECV_PATH,
                                   S::IDC_RECV_BROWSE,
                                   S::IDC_RECV_TYPE,
                                   S::IDC_RECV_SUBFOLDER,
                                   S::IDC_RECV_SUBFOLDER_KIND};
    static const int sendIds[8] = {S::IDC_SEND_AUTO_PRINT,
                                   S::IDC_SEND_PRINTER,
                                   S::IDC_SEND_AUTO_SAVE,
                                   S::IDC_SEND_PATH,
                                   S::IDC_SEND_BROWSE,
                                   S::IDC_SEND_TYPE,
                                   S::IDC_SEND_SUBFOLDER,
                                   S::IDC_SEND_SUBFOLDER_KIND};
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(BuildSide(tr("Received faxes"), m_recv, recvIds));
    layout->addWidget(BuildSide(tr("Sent faxes"), m_send, sendIds));
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *apply = buttons->addButton(tr("Apply"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("1"));
    QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("2"));
    // Connected to the click and not to the box's accepted signal, so the dialog closes only when
    // OnApply itself calls accept.
    connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    m_logic.Load();
    // The names are added in the order of the logic's list, so an index from PrinterIndex is also
    // the item's index in both boxes. They must be in place before ToControls selects one.
    for (const IPrinterEnum::Printer &p : m_logic.Printers()) {
        m_recv.printer->addItem(p.name);
        m_send.printer->addItem(p.name);
    }
    if (!m_logic.PrintersListed())
        MessageBox(0, QStringLiteral("EnumPrinters error"), QStringLiteral("error"), MB_OK);
    // Copies: a check turned on re-reads every control into the options on the way.
    const AutoExportOptions loaded = m_logic.Options();
    // Checking a box in this call already runs UpdateEnabling, which reads the still unfilled sent
    // controls into the options. The copy still holds the loaded sent side for the next line.
    ToControls(loaded.recv, m_recv);
    ToControls(loaded.send, m_send);
    // Needed although the checks call it too: a check that was loaded as off does not toggle, and
    // one that did toggle ran before the later fields were filled.
    UpdateEnabling();
}

// Builds one group and leaves pointers to its widgets in c; the widgets belong to their Qt
// parents. The browse button is not kept there, as only its id and its click matter.
QWidget *CAutoExportDlg::BuildSide(const QString &title, SideControls &c, const int ids[8])
{
    auto *box = new QGroupBox(title, this);
    auto *form = new QVBoxLayout(box);
    c.autoPrint = new QCheckBox(tr("Print automatically on"), box);
    c.printer = new QComboBox(box);
    c.printer->setEditable(true); // shows the application's printer even when it is gone
    c.autoSave = new QCheckBox(tr("Save automatically as general file"), box);
    c.path = new QLineEdit(box);
    auto *browse = new QPushButton(tr("Browse..."), box);
    c.type = new QComboBox(box);
    c.type->addItems({QStringLiteral("*.tif"), QStringLiteral("*.pdf")});
    c.subfolder = new QCheckBox(tr("Create subfolders"), box);
    c.subfolderKind = new QComboBox(box);
    c.subfolderKind->addItems({tr("<User>"), tr("<User>\\<Fax No.>"), tr("<User>\\<Contacts>")});
    QWidget *controls[8]
        = {c.autoPrint, c.printer, c.autoSave, c.path, browse, c.type, c.subfolder, c.subfolderKind};
    for (int i = 0; i < 8; ++i)
        controls[i]->setObjectName(QString::number(ids[i]));

    auto *printRow = new QHBoxLayout;
    printRow->addWidget(c.autoPrint);
    printRow->addWidget(c.printer, 1);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(c.autoSave);
    pathRow->addWidget(c.type);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(c.path, 1);
    folderRow->addWidget(browse);
    auto *subRow = new QHBoxLayout;
    subRow->addWidget(c.subfolder);
    subRow->addWidget(c.subfolderKind, 1);
    form->addLayout(printRow);
    form->addLayout(pathRow);
    form->addLayout(folderRow);
    form->addLayout(subRow);

    // UpdateEnabling reads both sides through their pointers, so no check may toggle until both
    // groups are built.
    for (QCheckBox *check : {c.autoPrint, c.autoSave, c.subfolder})
        connect(check, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    QLineEdit *path = c.path;
    connect(browse, &QPushButton::clicked, this, [this, path] { Browse(path); });
    return box;
}

void CAutoExportDlg::ToControls(const AutoExportOptions::Side &s, SideControls &c)
{
    c.autoPrint->setChecked(s.autoPrint);
    // Selecting an index also overwrites the edit text, so the saved name is set afterwards. The
    // other way round, a printer that is no longer listed would lose its name here.
    c.printer->setCurrentIndex(m_logic.PrinterIndex(s.printerName));
    c.printer->setEditText(s.printerName);
    c.autoSave->setChecked(s.autoSaveAs);
    c.path->setText(s.path);
    // Type 1 is PDF and any other value falls back to TIFF. In the same way a subFolder outside 0
    // to 2, say 7, shows as the first kind, so FromControls does not read back -1 from an empty
    // selection.
    c.type->setCurrentIndex(s.type == 1 ? 1 : 0);
    c.subfolder->setChecked(s.saveSubfolder);
    c.subfolderKind->setCurrentIndex(s.subFolder >= 0 && s.subFolder <= 2 ? s.subFolder : 0);
}

// The printer is left out on purpose of the copy: OnApply passes it to the logic as a list index
// instead.
void CAutoExportDlg::FromControls(AutoExportOptions::Side &s, const SideControls &c)
{
    s.autoPrint = c.autoPrint->isChecked();
    s.autoSaveAs = c.autoSave->isChecked();
    s.path = c.path->text();
    s.type = c.type->currentIndex();
    s.saveSubfolder = c.subfolder->isChecked();
    s.subFolder = c.subfolderKind->currentIndex();
}

void CAutoExportDlg::UpdateEnabling()
{
    FromControls(m_logic.Options().recv, m_recv);
    FromControls(m_logic.Options().send, m_send);
    for (const auto &[id, on] : CAutoExportSettings::EnabledControls(m_logic.Options())) {
        // An id with no widget of that name is passed over.
        if (QWidget *w = findChild<QWidget *>(QString::number(id)))
            w->setEnabled(on);
    }
}

void CAutoExportDlg::Browse(QLineEdit *path)
{
    const QString folder = PickFolder(0, LoadString(IDS_CHOOSE_DIRECTORY), path->text());
    // An empty answer means no folder was chosen, and the path stays as it was.
    if (!folder.isEmpty())
        path->setText(folder);
}

void CAutoExportDlg::OnApply()
{
    // Typing a path or choosing a type sends nothing to the options, as only the checks are
    // connected. They are read once more so that Apply works on what is on screen.
    UpdateEnabling();
    // A printer typed or kept by name that is not in the list selects nothing.
    auto selected = [this](const SideControls &c) {
        // Looked up by text, since typing in an editable box can leave currentIndex on another
        // item.
        return m_logic.PrinterIndex(c.printer->currentText());
    };
    AutoExportOptions applied;
    // With NeedPath the dialog stays open with its entries, and neither the handler nor accept
    // runs.
    if (m_logic.Apply(selected(m_recv), selected(m_send), &applied)
        == CAutoExportSettings::NeedPath) {
        MessageBox(0, LoadString(IDS_CHOOSE_PATH), LoadString(IDS_MESSAGE_CAPTION), MB_OK);
        return;
    }
    // The handler may be empty, and calling an empty std::function throws.
    if (m_applied)
        m_applied(applied);
    accept();
}
