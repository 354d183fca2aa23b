#pragma once

#include <QString>

#include <vector>

// The printers of the system as the export settings list them: name and driver (make and
// model), in the order the print system gives them. The program uses CUPS; tests use a fake.
class IPrinterEnum
{
public:
    struct Printer
    {
        QString name;
        QString driver;
    };
    virtual ~IPrinterEnum() = default;
    // False when the print system cannot be asked; the list is then empty.
    virtual bool EnumPrinters(std::vector<Printer> *printers) = 0;
};
