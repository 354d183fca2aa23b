#pragma once

#include "client/admin/TransferView.h"
#include "client/admin/ui/AdminDialogBase.h"

class QLabel;
class QProgressBar;

// The window of a file transfer with the server (an upload, a download): a status text, a
// progress bar and Cancel. The derived dialog holds the transfer's logic: Cancel asks it to
// stop, and however the dialog closes (also Esc and the close box) the transfer ends with it.
class CTransferProgressDlg : public CAdminDialogBase, public ITransferView
{
public:
    int Progress() const;
    void done(int result) override;

    HWND Handle() const override { return GetSafeHwnd(); }
    void EnableControl(int id, bool enable) override { EnableById(id, enable); }
    void EndDialog(int result) override { EndWith(result); }
    void SetCaption(const QString &caption) override { setWindowTitle(caption); }
    void SetMessage(const QString &message) override;
    void SetProgress(int percent) override;
    void PostToSelf(UINT message) override;

protected:
    // The object names (control numbers) of the dialog and its controls; null: none.
    struct ControlNames
    {
        const char *dialog = nullptr;
        const char *status = nullptr;
        const char *bar = nullptr;
        const char *cancel = nullptr;
    };
    CTransferProgressDlg(QWidget *parent, const ControlNames &names);

    virtual void CancelTransfer() = 0;
    virtual void EndTransfer() = 0;

private:
    QLabel *m_status = nullptr;
    QProgressBar *m_bar = nullptr;
};
