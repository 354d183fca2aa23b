#pragma once

#include "signatures/SignDlgController.h"

#include <memory>

class CSignPwdDlg;
class QWidget;

// The signature library dialog's questions as the password dialogs ask them. The password
// dialog is made once and run again for every try, so it keeps what was typed.
class CSignDlgUi : public ISignDlgUi
{
public:
    explicit CSignDlgUi(QWidget *parent);
    ~CSignDlgUi() override;

    bool AskPassword(bool showSave, QString &password, bool &savePassword) override;
    bool AskNewPassword(QString &password) override;
    // The scanning dialog; true with a picture.
    bool Scan(CxImage &image) override;
    void Sleep(int milliseconds) override;

private:
    QWidget *m_parent;
    std::unique_ptr<CSignPwdDlg> m_pwdDlg;
};
