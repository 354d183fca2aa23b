#include "CupsPrinterEnum.h"

#include <cups/cups.h>

bool CCupsPrinterEnum::EnumPrinters(std::vector<Printer> *printers)
{
    printers->clear();
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests(&dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t &d = dests[i];
        // An instance ("queue/instance") is a set of options of its queue, not another printer.
        if (d.instance)
            continue;
        const char *model = cupsGetOption("printer-make-and-model", d.num_options, d.options);
        printers->push_back({QString::fromUtf8(d.name), QString::fromUtf8(model ? model : "")});
    }
    cupsFreeDests(count, dests);
    // No destinations is no failure: CUPS reports a missing scheduler as an empty list too.
    return true;
}
