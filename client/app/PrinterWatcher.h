#pragma once

// The fax printer as the start-up sees it: probed once, repaired when unusable.
class IPrinterWatcher
{
public:
    virtual ~IPrinterWatcher() = default;
    virtual bool IsPrinterUsable() = 0;
    virtual void RepairPrinter() = 0;
};

// Until the fax printer has its watcher: a printer that needs nothing.
class CNullPrinterWatcher : public IPrinterWatcher
{
public:
    bool IsPrinterUsable() override { return true; }
    void RepairPrinter() override {}
};
