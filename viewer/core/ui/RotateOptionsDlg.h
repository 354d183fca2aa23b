#pragma once

#include "viewer/core/RotateOptions.h"

#include <QDialog>

class CIniFile;
class QCheckBox;
class QRadioButton;

// "Fax Image Rotate": whether a wide landscape picture is turned to fit the page. Stored on
// every close, as the conversion options are.
class CRotateOptionsDlg : public QDialog
{
    Q_OBJECT
public:
    CRotateOptionsDlg(CIniFile &ini, QWidget *parent = nullptr);

    const CRotateOptions &Options() const { return m_options; }
    void done(int result) override;

private:
    CIniFile &m_ini;
    CRotateOptions m_options;
    QRadioButton *m_rotate;
    QRadioButton *m_keep;
    QCheckBox *m_noPrompt;
};
