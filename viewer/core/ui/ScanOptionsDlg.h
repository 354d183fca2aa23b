#pragma once

#include "viewer/core/ScanOptions.h"

#include <QDialog>
#include <QStringList>

class CBwMethodBox;
class CIniFile;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;

// "Scan Settings": the scanner's colour mode, document source and brightness, and the
// black-and-white reduction of scanned pages. Stored only on OK. `sources` are the document
// sources the scanners offer; the one stored is offered too, whether or not a scanner has it.
class CScanOptionsDlg : public QDialog
{
    Q_OBJECT
public:
    CScanOptionsDlg(CIniFile &ini, const QStringList &sources = {}, QWidget *parent = nullptr);

    const CScanOptions &Options() const { return m_options; }
    void accept() override;

private:
    void ShowOptions();
    void TakeOptions();

    CIniFile &m_ini;
    CScanOptions m_options;
    QRadioButton *m_grey;
    QRadioButton *m_colour;
    QComboBox *m_source;
    QSpinBox *m_scanBrightness;
    QSpinBox *m_scanContrast;
    CBwMethodBox *m_method;
    QCheckBox *m_noPrompt;
};
