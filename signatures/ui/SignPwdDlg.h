#pragma once

#include "signatures/VessikExport.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

// "Need Password": the password of the signature library. The owner sets m_bShowSave (the
// "Save password until logoff" box is shown only when an existing library is opened), runs
// DoModal and on IDOK reads m_strPassword and m_bSavePassword. Run again after a wrong
// password, the same object keeps what was typed.
class VESSIK_EXPORT CSignPwdDlg : public QDialog
{
public:
    explicit CSignPwdDlg(QWidget *parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();
    // The fields shown for a run; DoModal calls it, tests call it before show().
    void OnInitDialog();
    // The OK button: accepts a nonempty password, else says so and keeps the dialog open.
    void OnOK();

    QString m_strPassword;
    bool m_bSavePassword = false;
    bool m_bShowSave = false;

private:
    QLineEdit *m_edit;
    QCheckBox *m_save;
};
