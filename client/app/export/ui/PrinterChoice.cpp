/*
 * Keeps one printer choice for the whole process; an empty name means none is set.
 */
#include "PrinterChoice.h"

#include <QPrinter>

CPrinterChoice &CPrinterChoice::Current()
{
    static CPrinterChoice choice;
    return choice;
}

void CPrinterChoice::Set(const QString &printerName, const QPageLayout &layout)
{
    m_printerName = printerName;
    m_layout = layout;
}

void CPrinterChoice::Clear()
{
    m_printerName.clear();
    m_layout = QPageLayout();
}

void CPrinterChoice::ApplyTo(QPrinter &printer) const
{
    if (!IsSet())
        return;
    // The printer is named first, so that the layout is applied to that printer.
    printer.setPrinterName(m_printerName);
    if (m_layout.isValid())
        printer.setPageLayout(m_layout);
}
