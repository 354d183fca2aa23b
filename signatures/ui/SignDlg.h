#pragma once

#include "signatures/SignDlgController.h"
#include "signatures/VessikExport.h"

#include <QDialog>
#include <QString>

#include <memory>

class CxImage;
class QListWidget;

// The signature library of an account: its signatures and stamps as thumbnails, with the
// commands to change the password, scan, import and delete. The caller sets m_strUserName
// (and m_bManageOnly to only manage), runs DoModal, and in picking mode takes m_pSelSign after
// IDOK (null when nothing was selected) and frees it; the dialog never frees it.
class VESSIK_EXPORT CSignDlg : public QDialog
{
public:
    // ui: the questions asked of the user; null for the password dialogs.
    explicit CSignDlg(QWidget *parent = nullptr, ISignDlgUi *ui = nullptr);
    ~CSignDlg() override;

    // IDOK or IDCANCEL.
    int DoModal();
    // Opens the library and fills the list; false when the dialog is to end as cancelled.
    bool OnInitDialog();
    void OnOK();
    void ShowSignList();
    void MoveCurSelToTop();

    static QString LoadGlobalMemString(const QString &key);
    static int SaveGlobalMemString(const QString &key, const QString &value);

    CSignDlgController &Controller() { return *m_ctl; }

    bool m_bManageOnly = false;
    QString m_strUserName;
    CxImage *m_pSelSign = nullptr;

private:
    void command(bool (CSignDlgController::*handler)());
    void syncSelection();

    std::unique_ptr<ISignDlgUi> m_ownUi;
    std::unique_ptr<CSignDlgController> m_ctl;
    QListWidget *m_listSign;
};
