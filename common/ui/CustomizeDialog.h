#pragma once

#include <QDialog>

class CToolBarEx;
class QComboBox;
class QListWidget;
class QPushButton;

// The toolbar customisation dialog: the available and current buttons with Add, Remove,
// Move Up, Move Down, Reset and Close, and two rows below them: the text options (combo 1000,
// applied at once) and the icon options (combo 1001, applied by the toolbar when the dialog
// has closed). An option is its entry's index.
class CCustomizeDialog : public QDialog
{
    Q_OBJECT

public:
    CCustomizeDialog(CToolBarEx *toolbar, int textOption, int iconOption);

    void SetTextOptions(int option);
    void SetIconOptions(int option);
    int GetTextOptions() const { return m_textOption; }
    int GetIconOptions() const { return m_iconOption; }

    QListWidget *AvailableList() const { return m_available; }
    QListWidget *CurrentList() const { return m_current; }

private:
    void Fill();
    void Add();
    void Remove();
    void Move(int delta);
    void ResetToolbar();
    void UpdateButtons();

    CToolBarEx *m_toolbar;
    QListWidget *m_available;
    QListWidget *m_current;
    QPushButton *m_add;
    QPushButton *m_remove;
    QPushButton *m_up;
    QPushButton *m_down;
    QComboBox *m_iconCombo;
    QComboBox *m_textCombo;
    int m_textOption;
    int m_iconOption;
};
