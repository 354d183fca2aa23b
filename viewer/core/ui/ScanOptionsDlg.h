#pragma once

#include "viewer/core/ScanOptions.h"

#include <QDialog>

class CIniFile;
class QCheckBox;
class QRadioButton;
class QSpinBox;

// "Scan Settings": the scanner's colour mode and brightness, and the black-and-white reduction
// of scanned pages. Stored only on OK.
class CScanOptionsDlg : public QDialog
{
    Q_OBJECT
public:
    CScanOptionsDlg(CIniFile &ini, QWidget *parent = nullptr);

    const CScanOptions &Options() const { return m_options; }
    void accept() override;

private:
    void ShowOptions();
    void TakeOptions();
    void UpdateEnabled();

    CIniFile &m_ini;
    CScanOptions m_options;
    QRadioButton *m_grey;
    QRadioButton *m_colour;
    QSpinBox *m_scanBrightness;
    QSpinBox *m_scanContrast;
    QRadioButton *m_dither;
    QRadioButton *m_threshold;
    QSpinBox *m_ditherBrightness;
    QSpinBox *m_ditherContrast;
    QSpinBox *m_thresholdBrightness;
    QSpinBox *m_thresholdContrast;
    QCheckBox *m_noPrompt;
};
