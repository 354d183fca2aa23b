/*
 * Passes a print job's marks on to the fax lists, their server and their user interface, keeping
 * no state beyond the three references.
 */
#include "FaxListPrintMarks.h"

#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListServer.h"
#include "client/app/view/FaxListUi.h"

CFaxListPrintMarks::CFaxListPrintMarks(CFaxListController &lists,
                                       IFaxListServer &server,
                                       IFaxListUi &ui)
    : m_lists(lists)
    , m_server(server)
    , m_ui(ui)
{}

void CFaxListPrintMarks::UpdateRecord(CFaxRecord *record)
{
    // Read once, so that the write and the refresh address the same list. Without a list object
    // the write is skipped, but FillList is still called.
    const int listId = m_lists.CurrentListId();
    // Every list writes through the same database; the folder list has no table of its own.
    if (FaxList *list = m_lists.GetLoadingFaxList(listId))
        list->UpdateFax(record);
    m_lists.FillList(listId, record, false);
}

void CFaxListPrintMarks::ReportFaxState(const CFaxRecord &record, const QString &state)
{
    m_server.ReportFaxState(record, state);
}

int CFaxListPrintMarks::GetNewFaxCount() const
{
    return m_lists.GetNewFaxCount();
}

void CFaxListPrintMarks::ResetTrayIcon()
{
    m_ui.ResetTrayIcon();
}
