#pragma once

#include <QDialog>

class QCheckBox;

// "Exit Orvane client" (dialog 1190), asked when the main window's close box is used: 1197
// "Minimize to taskbar" gives choice 2, 1196 "Exit Orvane client" choice 1; closing it any
// other way leaves 0, whatever the check box 1191 "Remember my choice" says.
class CExitChoiceDlg : public QDialog
{
public:
    explicit CExitChoiceDlg(QWidget *parent = nullptr);

    int m_nChoice = 0;
    bool m_bRemember = false;

private:
    void Choose(int choice);

    QCheckBox *m_remember = nullptr;
};
