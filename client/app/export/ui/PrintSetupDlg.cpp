/*
 * Lets the user pick a printer and set up its page, and commits both on OK alone. The layout is
 * kept in m_layout together with the printer it belongs to, m_layoutPrinter; the pair starts from
 * the current CPrinterChoice, changes when the page set-up is accepted, and is handed back by
 * accept().
 */
#include "PrintSetupDlg.h"

#include "PrinterChoice.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

CPrintSetupDlg::CPrintSetupDlg(QWidget *parent, QStringList printers)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("57606"));
    setWindowTitle(tr("Print Setup"));
    if (printers.isEmpty()) {
        const QString standard = QPrinterInfo::defaultPrinterName();
        if (!standard.isEmpty())
            printers << standard;
        for (const QString &name : QPrinterInfo::availablePrinterNames()) {
            // The default already stands first; without this test it would be listed twice.
            if (name != standard)
                printers << name;
        }
    }
    m_printers = new QComboBox(this);
    m_printers->addItems(printers);
    const CPrinterChoice &choice = CPrinterChoice::Current();
    // A chosen printer that is not on offer is not preselected, and its layout is dropped; the box
    // then stays on its first entry.
    if (choice.IsSet() && printers.contains(choice.PrinterName())) {
        m_printers->setCurrentText(choice.PrinterName());
        m_layout = choice.PageLayout();
        m_layoutPrinter = choice.PrinterName();
    }
    auto *properties = new QPushButton(tr("&Properties..."), this);
    properties->setEnabled(!printers.isEmpty());
    connect(properties, &QPushButton::clicked, this, [this] { OnProperties(); });
    auto *row = new QHBoxLayout;
    row->addWidget(m_printers, 1);
    row->addWidget(properties);
    auto *form = new QFormLayout;
    form->addRow(tr("&Name:"), row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void CPrintSetupDlg::OnProperties()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(m_printers->currentText());
    // After a switch from printer A to B, B starts from its own page settings. A's layout is still
    // there on switching back, unless a set-up for B was accepted meanwhile.
    if (m_layoutPrinter == m_printers->currentText() && m_layout.isValid())
        printer.setPageLayout(m_layout);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) {
        m_layout = printer.pageLayout();
        m_layoutPrinter = m_printers->currentText();
    }
}

void CPrintSetupDlg::accept()
{
    const QString name = m_printers->currentText();
    // The name is empty when there was no printer to offer.
    if (name.isEmpty()) {
        CPrinterChoice::Current().Clear();
    } else {
        // Paper set up for another printer is not carried over.
        CPrinterChoice::Current().Set(name, m_layoutPrinter == name ? m_layout : QPageLayout());
    }
    QDialog::accept();
}
