#pragma once

#include "client/admin/UploadFile.h"
#include "client/admin/ui/TransferProgressDlg.h"

#include <memory>

// The upload progress dialog: uploads one local file with UP_FILE and ends with OK only when
// the whole file went out. The advanced-variables and backup dialogs run it.
class CUploadFileDlg : public CTransferProgressDlg
{
public:
    // factory: null for a command connection to the current login's server.
    CUploadFileDlg(UploadFileParams params,
                   QWidget *parent = nullptr,
                   CUploadFile::ConnectionFactory factory = nullptr,
                   AdminTimings timings = AdminTimings());
    ~CUploadFileDlg() override;

    CUploadFile &Logic() { return *m_logic; }

protected:
    bool OnPosted(MSG &msg) override { return m_logic->OnMessage(msg); }
    void CancelTransfer() override { m_logic->OnCancel(); }
    void EndTransfer() override { m_logic->OnDestroy(); }

private:
    std::unique_ptr<CUploadFile> m_logic;
};
