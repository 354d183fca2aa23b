#pragma once

#include "client/admin/ui/TransferProgressDlg.h"
#include "client/app/export/DownloadFile.h"

#include <memory>

// The server download dialog: a server file or fax records by index into a local file, with
// its progress. Ends with OK only when the whole download replaced the target.
class CDownloadDlg : public CTransferProgressDlg, public IDownloadView
{
public:
    // factory: null for a command connection to params.serverAddr.
    explicit CDownloadDlg(DownloadParams params,
                          QWidget *parent = nullptr,
                          CDownloadFile::ConnectionFactory factory = nullptr);
    ~CDownloadDlg() override;

    CDownloadFile &Logic() { return *m_logic; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void SetTitle(const QString &title) override { setWindowTitle(title); }
    void SetStatus(const QString &status) override { ShowStatus(status); }
    void SetProgress(int percent) override { ShowProgress(percent); }
    void PostToSelf(UINT message) override { PostToDialog(message); }

protected:
    bool OnPosted(MSG &msg) override { return m_logic->OnMessage(msg); }
    void CancelTransfer() override { m_logic->OnCancel(); }
    void EndTransfer() override { m_logic->OnDestroy(); }

private:
    std::unique_ptr<CDownloadFile> m_logic;
};
