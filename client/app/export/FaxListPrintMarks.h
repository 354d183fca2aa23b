#pragma once

#include "client/app/export/FaxPrintJob.h"

class CFaxListController;
class IFaxListServer;
class IFaxListUi;

// The print marks on the fax lists: the record written and its row refreshed in the list
// shown, the state reported through the lists' server, the tray through their user interface.
class CFaxListPrintMarks : public IFaxPrintMarks
{
public:
    CFaxListPrintMarks(CFaxListController &lists, IFaxListServer &server, IFaxListUi &ui);

    void UpdateRecord(CFaxRecord *record) override;
    void ReportFaxState(const CFaxRecord &record, const QString &state) override;
    int GetNewFaxCount() const override;
    void ResetTrayIcon() override;

private:
    CFaxListController &m_lists;
    IFaxListServer &m_server;
    IFaxListUi &m_ui;
};
