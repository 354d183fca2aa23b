#pragma once

#include <QString>

// What the printer watcher asks of the print system about one queue. Calls may block for as
// long as the print system takes: the watcher makes them on workers of their own.
class IFaxPrinterApi
{
public:
    struct State
    {
        bool exists = false;
        // Stopped, or refusing jobs: jobs would wait in the queue instead of becoming faxes.
        bool offline = false;
    };

    virtual ~IFaxPrinterApi() = default;
    // False when the print system gave no answer; a missing queue is an answer (exists false).
    virtual bool GetState(const QString &queue, State *state) = 0;
    // Puts the queue back to work (resumed and accepting jobs); true when both took effect.
    virtual bool Resume(const QString &queue) = 0;
};
