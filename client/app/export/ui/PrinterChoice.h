#pragma once

#include <QPageLayout>
#include <QString>

class QPrinter;

// The printer the user chose in Print Setup, with its paper and orientation: the fax lists'
// print commands print there until the client ends. Nothing chosen: the system's default.
class CPrinterChoice
{
public:
    // The client's one choice.
    static CPrinterChoice &Current();

    bool IsSet() const { return !m_printerName.isEmpty(); }
    QString PrinterName() const { return m_printerName; }
    QPageLayout PageLayout() const { return m_layout; }
    void Set(const QString &printerName, const QPageLayout &layout);
    void Clear();

    // Points a printer at the chosen one (nothing when none is chosen).
    void ApplyTo(QPrinter &printer) const;

private:
    QString m_printerName;
    QPageLayout m_layout;
};
