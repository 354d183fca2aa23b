/*
 * Passes delete, undelete and reply to the received-fax commands and offers every other id to the
 * selected-fax commands, whose answer it returns.
 */
#include "FaxCommandRouter.h"

#include "client/app/view/FaxListIds.h"

using namespace FaxListIds;

bool CFaxCommandRouter::OnCommand(UINT id)
{
    switch (id) {
    case ID_DELETE:
        m_received.OnDelete();
        return true;
    case ID_UNDELETE:
        m_received.OnUndelete();
        return true;
    case ID_REPLY:
        m_received.OnReply();
        return true;
    default:
        return m_selected.OnCommand(id);
    }
}
