#pragma once

// The fax printer as the start-up sees it: probed once, repaired when unusable.
class IPrinterWatcher
{
public:
    virtual ~IPrinterWatcher() = default;
    virtual bool IsPrinterUsable() = 0;
    virtual void RepairPrinter() = 0;
    // The probe of the start-up and of the frame's timer: the repair follows a check that
    // found the printer unusable. A watcher whose print system may block does both in the
    // background and returns at once.
    virtual void CheckAndRepair()
    {
        if (!IsPrinterUsable())
            RepairPrinter();
    }
};

// Until the fax printer has its watcher: a printer that needs nothing.
class CNullPrinterWatcher : public IPrinterWatcher
{
public:
    bool IsPrinterUsable() override { return true; }
    void RepairPrinter() override {}
};
