#pragma once

#include "client/admin/ui/TransferProgressDlg.h"
#include "client/app/export/DownloadFile.h"

#include <memory>

// The server download dialog: a server file or fax records by index into a local file, with
// its progress. Ends with OK only when the whole download replaced the target.
class CDownloadDlg : public CTransferProgressDlg
{
public:
    // factory: null for a command connection to params.serverAddr.
    explicit CDownloadDlg(DownloadParams params,
                          QWidget *parent = nullptr,
                          CDownloadFile::ConnectionFactory factory = nullptr);
    ~CDownloadDlg() override;

    CDownloadFile &Logic() { return *m_logic; }

protected:
    bool OnPosted(MSG &msg) override { return m_logic->OnMessage(msg); }
    void CancelTransfer() override { m_logic->OnCancel(); }
    void EndTransfer() override { m_logic->OnDestroy(); }

private:
    std::unique_ptr<CDownloadFile> m_logic;
};
