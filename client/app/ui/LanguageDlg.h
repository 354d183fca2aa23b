#pragma once

#include "client/app/LanguageChoice.h"

#include <QDialog>

class QComboBox;

// "Application Language" (dialog 193): the drop list 1196 of the seven languages; OK goes
// through CLanguageChoice and stays open unless a new language was stored.
class CLanguageDlg : public QDialog
{
public:
    CLanguageDlg(const QString &iniPath,
                 int currentLcid,
                 std::function<void()> restart,
                 QWidget *parent = nullptr);

    QComboBox *List() const { return m_list; }
    void OnOK();

private:
    CLanguageChoice m_choice;
    QComboBox *m_list = nullptr;
};
