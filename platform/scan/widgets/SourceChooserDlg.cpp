/*
 * Shows the sources in a modal dialog and turns the user's pick into an index into the caller's
 * vector, or -1 on cancel. An empty list brings up only a message.
 */
#include "SourceChooserDlg.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

int CSourceChooserDlg::Choose(const std::vector<ScanSourceInfo> &sources, const QString &current)
{
    if (sources.empty()) {
        QMessageBox::information(m_parent,
                                 QObject::tr("Select Source"),
                                 QObject::tr("No scanner was found."));
        return -1;
    }
    QDialog dlg(m_parent);
    dlg.setWindowTitle(QObject::tr("Select Source"));
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QObject::tr("Sources:"), &dlg));
    auto *list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("sources"));
    for (const ScanSourceInfo &s : sources) {
        // The two-argument arg() fills both places in one pass, so a "%1" inside a vendor name
        // stays text. With no vendor, model "X1" and name "dev0" the row reads "X1 (dev0)"; with
        // neither, just "dev0".
        const QString label = QStringLiteral("%1 %2").arg(s.vendor, s.model).trimmed();
        auto *item = new QListWidgetItem(
            label.isEmpty() ? s.name : label + QStringLiteral(" (") + s.name + QLatin1Char(')'));
        list->addItem(item);
        if (s.name == current)
            list->setCurrentItem(item);
    }
    // When no name equals current, the first row is preselected, so accepting at once gives 0.
    if (!list->currentItem())
        list->setCurrentRow(0);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QObject::tr("Select"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    layout->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return -1;
    // Rows were added in the order of sources and must stay unsorted, as the row number is the
    // index returned.
    return list->currentRow();
}
