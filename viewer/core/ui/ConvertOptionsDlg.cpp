/*
 * Edits the conversion options in a dialog and writes them back to the ini file when it closes.
 * The constructor builds the widgets, loads m_options and shows them; TakeOptions and ShowOptions
 * then copy between the fields and m_options. The ini object is held by reference and must outlive
 * the dialog, since done saves through it.
 */
#include "ConvertOptionsDlg.h"

#include "BwMethodBox.h"
#include "OptionsButtons.h"

#include "common/IniFile.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

CConvertOptionsDlg::CConvertOptionsDlg(CIniFile &ini, QWidget *parent)
    : QDialog(parent)
    , m_ini(ini)
{
    setObjectName(QStringLiteral("187"));
    setWindowTitle(tr("Fax format convert options"));
    auto *layout = new QVBoxLayout(this);

    auto *source = new QGroupBox(tr("Virtual Print Data Source"), this);
    auto *sourceLayout = new QHBoxLayout(source);
    // These two have the group box as parent, so they are exclusive among themselves and
    // independent of the radio buttons in m_method.
    m_printBW = new QRadioButton(tr("BW"), source);
    m_printBW->setObjectName(QStringLiteral("1108"));
    m_printRGB = new QRadioButton(tr("RGB"), source);
    m_printRGB->setObjectName(QStringLiteral("1109"));
    sourceLayout->addWidget(m_printBW);
    sourceLayout->addWidget(m_printRGB);
    layout->addWidget(source);

    m_method
        = new CBwMethodBox(CConvertOptions::DitherLimits, CConvertOptions::ThresholdLimits, this);
    layout->addWidget(m_method);

    m_noPrompt = new QCheckBox(tr("Save the settings. Don't ask me again."), this);
    m_noPrompt->setObjectName(QStringLiteral("1104"));
    layout->addWidget(m_noPrompt);

    AddOptionsButtons(*this, *layout, [this] {
        // The fields are taken over first, so that an option SetDefaults leaves alone keeps what
        // the user entered instead of going back to the loaded value.
        TakeOptions();
        m_options.SetDefaults();
        ShowOptions();
    });

    // Loading comes after the widgets are made, because ShowOptions writes to each of them.
    m_options.Load(m_ini);
    ShowOptions();
}

void CConvertOptionsDlg::ShowOptions()
{
    (m_options.m_nPrintSrcColor ? m_printRGB : m_printBW)->setChecked(true);
    m_method->Show(m_options.DitherEnabled(), m_options.m_dither, m_options.m_threshold);
    m_noPrompt->setChecked(m_options.m_bNoPrompt);
}

void CConvertOptionsDlg::TakeOptions()
{
    m_options.m_nPrintSrcColor = m_printRGB->isChecked() ? 1 : 0;
    m_options.m_nBWMethod = m_method->Dither() ? CConvertOptions::BW_DITHER
                                               : CConvertOptions::BW_THRESHOLD;
    m_options.m_dither = m_method->DitherPair();
    m_options.m_threshold = m_method->ThresholdPair();
    m_options.m_bNoPrompt = m_noPrompt->isChecked();
}

void CConvertOptionsDlg::done(int result)
{
    // QDialog's accept and reject both end here, so this one override covers every button. The
    // options are complete and saved before exec returns to the caller.
    TakeOptions();
    m_options.Save(m_ini);
    QDialog::done(result);
}
