#pragma once

#include "client/admin/UploadFile.h"
#include "client/admin/ui/AdminDialogBase.h"

#include <memory>

class QLabel;
class QProgressBar;

// The upload progress dialog: uploads one local file with UP_FILE and ends with OK only when
// the whole file went out. The advanced-variables and backup dialogs run it.
class CUploadFileDlg : public CAdminDialogBase, public IUploadFileView
{
public:
    // factory: null for a command connection to the current login's server.
    CUploadFileDlg(UploadFileParams params,
                   QWidget *parent = nullptr,
                   CUploadFile::ConnectionFactory factory = nullptr,
                   AdminTimings timings = AdminTimings());
    ~CUploadFileDlg() override;

    CUploadFile &Logic() { return *m_logic; }
    int Progress() const;

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void SetCaption(const QString &caption) override { setWindowTitle(caption); }
    void SetMessage(const QString &message) override;
    void SetProgress(int percent) override;
    void PostToSelf(UINT message) override;

    void done(int result) override;

protected:
    bool OnPosted(MSG &msg) override { return m_logic->OnMessage(msg); }

private:
    std::unique_ptr<CUploadFile> m_logic;
    QLabel *m_message = nullptr;
    QProgressBar *m_bar = nullptr;
};
