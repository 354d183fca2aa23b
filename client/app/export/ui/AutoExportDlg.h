#pragma once

#include "client/app/export/AutoExportSettings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

// "Fax automatic export settings": what the client does by itself with received and sent
// faxes. Apply checks the folders, writes "AutoExportOptions" and hands the settings to the
// application.
class CAutoExportDlg : public QDialog
{
public:
    using AppliedHandler = std::function<void(const AutoExportOptions &)>;

    CAutoExportDlg(const QString &iniPath,
                   const AutoExportOptions &app,
                   IPrinterEnum &printers,
                   AppliedHandler applied,
                   QWidget *parent = nullptr);

    CAutoExportSettings &Logic() { return m_logic; }
    // Reads the controls into the options and enables the groups (every check does this).
    void UpdateEnabling();
    void OnApply();

private:
    struct SideControls
    {
        QCheckBox *autoPrint = nullptr;
        QComboBox *printer = nullptr;
        QCheckBox *autoSave = nullptr;
        QLineEdit *path = nullptr;
        QComboBox *type = nullptr;
        QCheckBox *subfolder = nullptr;
        QComboBox *subfolderKind = nullptr;
    };
    QWidget *BuildSide(const QString &title, SideControls &c, const int ids[8]);
    void ToControls(const AutoExportOptions::Side &s, SideControls &c);
    void FromControls(AutoExportOptions::Side &s, const SideControls &c);
    void Browse(QLineEdit *path);

    CAutoExportSettings m_logic;
    AppliedHandler m_applied;
    SideControls m_recv, m_send;
};
