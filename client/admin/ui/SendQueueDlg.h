#pragma once

#include "client/admin/SendQueue.h"
#include "client/admin/ui/AdminListDialog.h"

#include <memory>

// "Orvane Fax Sending Task Queue": the faxes waiting on every connected server, which can be
// stopped or looked at.
class CSendQueueDlg : public CAdminListDialog<ISendQueueView>
{
public:
    CSendQueueDlg(QWidget *parent,
                  SendQueueServices services,
                  AdminTimings timings = AdminTimings());
    ~CSendQueueDlg() override;

    void Start();
    CSendQueue &Logic() { return *m_logic; }

    void SelectAllRows() override;

    void done(int result) override;

protected:
    bool OnPosted(MSG &msg) override;

private:
    std::unique_ptr<CSendQueue> m_logic;
    bool m_destroyed = false;
};
