#pragma once

#include "viewer/core/ScanOptions.h"
#include "viewer/core/ScanSourceSearch.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <memory>

class CBwMethodBox;
class CIniFile;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// "Scan Settings": the scanner's colour mode, document source and brightness, and the
// black-and-white reduction of scanned pages. Stored only on OK. `listSources` lists the
// document sources the scanners offer; it runs on a thread of its own (CScanSourceSearch) while
// the dialog is in use, which says it is looking and adds them once they are in. The source
// stored is offered from the start, whether or not a scanner has it.
class CScanOptionsDlg : public QDialog
{
    Q_OBJECT
public:
    CScanOptionsDlg(CIniFile &ini,
                    CScanSourceSearch::Lister listSources = {},
                    QWidget *parent = nullptr);

    const CScanOptions &Options() const { return m_options; }
    void accept() override;

private:
    void ShowOptions();
    void TakeOptions();
    void PollSources();

    CIniFile &m_ini;
    CScanOptions m_options;
    QRadioButton *m_grey;
    QRadioButton *m_colour;
    QComboBox *m_source;
    QLabel *m_searching;
    std::unique_ptr<CScanSourceSearch> m_search;
    QTimer m_searchPoll;
    QSpinBox *m_scanBrightness;
    QSpinBox *m_scanContrast;
    CBwMethodBox *m_method;
    QCheckBox *m_noPrompt;
};
