#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for a group's name (template 5015).
class CGroupNameDlg : public QDialog
{
public:
    explicit CGroupNameDlg(QWidget *parent);

    // true with `name` set when the user chose OK; `name` comes in as the proposal.
    bool Ask(QString &name);

private:
    QLineEdit *m_edit;
};
