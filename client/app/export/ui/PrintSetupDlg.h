#pragma once

#include <QDialog>
#include <QPageLayout>

class QComboBox;

// "Print Setup": the printer the fax lists print on, and its paper and orientation (through
// the printer's page set-up). OK makes the choice the client's (CPrinterChoice::Current()).
class CPrintSetupDlg : public QDialog
{
public:
    // printers: the printers to offer (the system's when empty), the default first.
    explicit CPrintSetupDlg(QWidget *parent = nullptr, QStringList printers = {});

    QComboBox *Printers() const { return m_printers; }
    void accept() override;

private:
    void OnProperties();

    QComboBox *m_printers = nullptr;
    QPageLayout m_layout;
    QString m_layoutPrinter; // the printer m_layout was set up for
};
