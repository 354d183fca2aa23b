#pragma once

#include "client/admin/UploadFile.h"
#include "client/admin/ui/TransferProgressDlg.h"

#include <memory>

// The upload progress dialog: uploads one local file with UP_FILE and ends with OK only when
// the whole file went out. The advanced-variables and backup dialogs run it.
class CUploadFileDlg : public CTransferProgressDlg, public IUploadFileView
{
public:
    // factory: null for a command connection to the current login's server.
    CUploadFileDlg(UploadFileParams params,
                   QWidget *parent = nullptr,
                   CUploadFile::ConnectionFactory factory = nullptr,
                   AdminTimings timings = AdminTimings());
    ~CUploadFileDlg() override;

    CUploadFile &Logic() { return *m_logic; }

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void SetCaption(const QString &caption) override { setWindowTitle(caption); }
    void SetMessage(const QString &message) override { ShowStatus(message); }
    void SetProgress(int percent) override { ShowProgress(percent); }
    void PostToSelf(UINT message) override { PostToDialog(message); }

protected:
    bool OnPosted(MSG &msg) override { return m_logic->OnMessage(msg); }
    void CancelTransfer() override { m_logic->OnCancel(); }
    void EndTransfer() override { m_logic->OnDestroy(); }

private:
    std::unique_ptr<CUploadFile> m_logic;
};
