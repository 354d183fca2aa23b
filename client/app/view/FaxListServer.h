#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

class CFaxRecord;

// What the fax lists ask of the server: state reports made through command connections, the
// periodic status poll of faxes being sent, and the address of the server logged in to.
class IFaxListServer
{
public:
    virtual ~IFaxListServer() = default;
    // Reports a new state of a fax ("read", "unread", ...) with MODIFY_FAX.
    virtual void ReportFaxState(const CFaxRecord &record, const QString &state) = 0;
    // Timer 9002 fired: poll the send status of the outbox.
    virtual void OnStatusPoll() = 0;
    // Timer 9004 fired: restart the next slice of the outbox faxes after a login.
    virtual void OnResetSlice() = 0;
    // Timer 9005 fired: start the next queued upload.
    virtual void OnNextUpload() = 0;
    // Timer 9006 fired: export and print the faxes just sent.
    virtual void OnSentFaxWork() = 0;
    virtual QString ServerAddress() const = 0;
};
