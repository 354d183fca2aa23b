#pragma once

#include "ReceivedFaxCommands.h"
#include "SelectedFaxCommands.h"

#include "client/app/view/FaxCommandRouter.h"

// The fax commands of the lists in one place: the list controller offers them its commands
// (Services::router); the main frame passes on the inbox headers and the viewer's notices.
class CFaxCommandRouter : public IFaxCommandRouter
{
public:
    explicit CFaxCommandRouter(const FaxCommandServices &services)
        : m_received(services)
        , m_selected(services)
    {}

    bool OnCommand(UINT id) override;

    // A fax header that the outbox did not take; false when no inbox record has it either.
    bool OnFaxHeader(const FAX_HEADER *header) { return m_received.OnFaxHeader(header); }
    void RefreshList(int taskId, uint32_t serverId, bool print)
    {
        m_received.RefreshList(taskId, serverId, print);
    }
    // The automatic remark of a received fax: its first page recognised, the dialog closing by
    // itself (not shown when silent).
    QString AutoRemarkText(CFaxRecord *record, bool silent)
    {
        return m_selected.OcrFaxFile(record, silent, true, true);
    }

private:
    CReceivedFaxCommands m_received;
    CSelectedFaxCommands m_selected;
};
