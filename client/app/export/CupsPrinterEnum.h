#pragma once

#include "client/app/export/PrinterEnum.h"

// The destinations CUPS knows (local queues and those shared with this machine); the driver is
// the queue's "printer-make-and-model". Without a scheduler the list is simply empty.
class CCupsPrinterEnum : public IPrinterEnum
{
public:
    bool EnumPrinters(std::vector<Printer> *printers) override;
};
