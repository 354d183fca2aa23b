#pragma once

#include "signatures/SignDlgController.h"

#include <memory>

class CSignPwdDlg;
class QDialog;
class QWidget;

// The signature library dialog's questions as the password dialogs ask them. The password
// dialog is made once and run again for every try, so it keeps what was typed. Once the
// library's window shows, its questions stand over it and hold only it: a library opened
// beside another program's window leaves that window usable.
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
    int Ask(const QString &text, const QString &caption, UINT flags) override;

private:
    // A question asked while the library's window shows holds that window only.
    void holdOnlyTheLibrary(QDialog &dialog) const;

    QWidget *m_parent;
    std::unique_ptr<CSignPwdDlg> m_pwdDlg;
};
