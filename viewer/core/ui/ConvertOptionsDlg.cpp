#include "ConvertOptionsDlg.h"

#include "OptionsButtons.h"

#include "common/IniFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox *MakeSpin(const char *name, int low, int high, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(low, high);
    return spin;
}

} // namespace

CConvertOptionsDlg::CConvertOptionsDlg(CIniFile &ini, QWidget *parent)
    : QDialog(parent)
    , m_ini(ini)
{
    setObjectName(QStringLiteral("187"));
    setWindowTitle(tr("Fax format convert options"));
    auto *layout = new QVBoxLayout(this);

    auto *source = new QGroupBox(tr("Virtual Print Data Source"), this);
    auto *sourceLayout = new QHBoxLayout(source);
    m_printBW = new QRadioButton(tr("BW"), source);
    m_printBW->setObjectName(QStringLiteral("1108"));
    m_printRGB = new QRadioButton(tr("RGB"), source);
    m_printRGB->setObjectName(QStringLiteral("1109"));
    sourceLayout->addWidget(m_printBW);
    sourceLayout->addWidget(m_printRGB);
    layout->addWidget(source);

    auto *method = new QGroupBox(this);
    auto *grid = new QGridLayout(method);
    const auto &d = CConvertOptions::DitherLimits;
    const auto &t = CConvertOptions::ThresholdLimits;
    m_dither = new QRadioButton(tr("Image Optimized (Biger, Slower)"), method);
    m_dither->setObjectName(QStringLiteral("1093"));
    m_threshold = new QRadioButton(tr("Text Optimized (Smaller, Faster)"), method);
    m_threshold->setObjectName(QStringLiteral("1094"));
    m_ditherBrightness = MakeSpin("1095", d.minBrightness, d.maxBrightness, method);
    m_ditherContrast = MakeSpin("1099", d.minContrast, d.maxContrast, method);
    m_thresholdBrightness = MakeSpin("1097", t.minBrightness, t.maxBrightness, method);
    m_thresholdContrast = MakeSpin("1101", t.minContrast, t.maxContrast, method);
    grid->addWidget(m_dither, 0, 0, 1, 4);
    grid->addWidget(new QLabel(tr("Brightness"), method), 1, 0);
    grid->addWidget(m_ditherBrightness, 1, 1);
    grid->addWidget(new QLabel(tr("Contrast"), method), 1, 2);
    grid->addWidget(m_ditherContrast, 1, 3);
    grid->addWidget(m_threshold, 2, 0, 1, 4);
    grid->addWidget(new QLabel(tr("Brightness"), method), 3, 0);
    grid->addWidget(m_thresholdBrightness, 3, 1);
    grid->addWidget(new QLabel(tr("Contrast"), method), 3, 2);
    grid->addWidget(m_thresholdContrast, 3, 3);
    layout->addWidget(method);

    m_noPrompt = new QCheckBox(tr("Save the settings. Don't ask me again."), this);
    m_noPrompt->setObjectName(QStringLiteral("1104"));
    layout->addWidget(m_noPrompt);

    AddOptionsButtons(*this, *layout, [this] {
        TakeOptions();
        m_options.SetDefaults();
        ShowOptions();
    });
    connect(m_dither, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });

    m_options.Load(m_ini);
    ShowOptions();
}

void CConvertOptionsDlg::ShowOptions()
{
    (m_options.m_nPrintSrcColor ? m_printRGB : m_printBW)->setChecked(true);
    (m_options.DitherEnabled() ? m_dither : m_threshold)->setChecked(true);
    m_ditherBrightness->setValue(m_options.m_dither.m_nBrightness);
    m_ditherContrast->setValue(m_options.m_dither.m_nContrast);
    m_thresholdBrightness->setValue(m_options.m_threshold.m_nBrightness);
    m_thresholdContrast->setValue(m_options.m_threshold.m_nContrast);
    m_noPrompt->setChecked(m_options.m_bNoPrompt);
    UpdateEnabled();
}

void CConvertOptionsDlg::TakeOptions()
{
    m_options.m_nPrintSrcColor = m_printRGB->isChecked() ? 1 : 0;
    m_options.m_nBWMethod = m_dither->isChecked() ? CConvertOptions::BW_DITHER
                                                  : CConvertOptions::BW_THRESHOLD;
    m_options.m_dither = {m_ditherBrightness->value(), m_ditherContrast->value()};
    m_options.m_threshold = {m_thresholdBrightness->value(), m_thresholdContrast->value()};
    m_options.m_bNoPrompt = m_noPrompt->isChecked();
}

void CConvertOptionsDlg::UpdateEnabled()
{
    const bool dither = m_dither->isChecked();
    m_ditherBrightness->setEnabled(dither);
    m_ditherContrast->setEnabled(dither);
    m_thresholdBrightness->setEnabled(!dither);
    m_thresholdContrast->setEnabled(!dither);
}

void CConvertOptionsDlg::done(int result)
{
    TakeOptions();
    m_options.Save(m_ini);
    QDialog::done(result);
}
