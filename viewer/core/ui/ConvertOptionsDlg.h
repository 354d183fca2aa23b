#pragma once

#include "viewer/core/ConvertOptions.h"

#include <QDialog>

class CBwMethodBox;
class CIniFile;
class QRadioButton;
class QCheckBox;

// "Fax format convert options": how colour and grey pictures become black and white. The
// choices are stored on every close, also on Cancel and the close box: the conversion that
// opened the dialog goes on with what the user sees.
class CConvertOptionsDlg : public QDialog
{
    Q_OBJECT
public:
    CConvertOptionsDlg(CIniFile &ini, QWidget *parent = nullptr);

    const CConvertOptions &Options() const { return m_options; }
    void done(int result) override;

private:
    void ShowOptions();
    void TakeOptions();

    CIniFile &m_ini;
    CConvertOptions m_options;
    QRadioButton *m_printBW;
    QRadioButton *m_printRGB;
    CBwMethodBox *m_method;
    QCheckBox *m_noPrompt;
};
