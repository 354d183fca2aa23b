#pragma once

#include "FaxPrinterApi.h"

// The printer questions on the CUPS server of the session (CUPS_SERVER, the client.conf, or the
// local scheduler). The state comes from the destination's "printer-state" (5 is stopped) and
// "printer-is-accepting-jobs"; the repair sends Resume-Printer and CUPS-Accept-Jobs, which the
// scheduler grants only to users allowed to administer printers. Safe on any thread: every
// call uses the calling thread's own connection.
class CCupsPrinterApi : public IFaxPrinterApi
{
public:
    bool GetState(const QString &queue, State *state) override;
    bool Resume(const QString &queue) override;
};
