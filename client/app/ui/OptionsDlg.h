#pragma once

#include "client/app/notify/ProgramOptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ISoundPlayer;

// "Program Options" (dialog 1193). Controls keep their numbers as object names. OK writes the
// three stores and copies the live values into the application; a store that cannot be
// written is reported and the dialog stays open. Cancel changes nothing.
class COptionsDlg : public QDialog
{
public:
    // programPath: what the autostart entry runs (the client's executable).
    COptionsDlg(INotifyOptions &app,
                ISoundPlayer &sound,
                QString programPath,
                QWidget *parent = nullptr);

    void accept() override;

    CProgramOptions m_options;

private:
    void UpdateSoundControls();
    void Browse(QLineEdit *edit);

    INotifyOptions &m_app;
    ISoundPlayer &m_sound;
    QString m_strProgramPath;

    QCheckBox *m_startup;
    QCheckBox *m_autoLogin;
    QComboBox *m_onClose;
    QCheckBox *m_disableUpdate;
    QCheckBox *m_popupNewFax;
    QCheckBox *m_popupNetwork;
    QCheckBox *m_newFaxSound;
    QLineEdit *m_newFaxFile;
    QPushButton *m_newFaxBrowse;
    QPushButton *m_newFaxPlay;
    QCheckBox *m_unreadSound;
    QLineEdit *m_unreadFile;
    QPushButton *m_unreadBrowse;
    QPushButton *m_unreadPlay;
    QComboBox *m_interval;
    QLabel *m_intervalLabel;
};
