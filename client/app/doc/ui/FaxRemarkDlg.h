#pragma once

#include <QDialog>

class QLineEdit;

// "Fax remarks": one line of at most MaxLength characters, the fax's REMARK.
class CFaxRemarkDlg : public QDialog
{
public:
    static constexpr int IDD = 1198;
    static constexpr int IDC_REMARK = 1199;
    static constexpr int MaxLength = 120;

    explicit CFaxRemarkDlg(QWidget *parent = nullptr);

    void SetRemark(const QString &remark);
    QString Remark() const { return m_strRemark; }
    QLineEdit *Field() const { return m_field; }

    // OK only with a remark within the limit.
    void accept() override;

private:
    QLineEdit *m_field;
    QString m_strRemark;
};
