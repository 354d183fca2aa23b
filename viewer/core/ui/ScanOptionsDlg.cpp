#include "ScanOptionsDlg.h"

#include "OptionsButtons.h"

#include "common/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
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

CScanOptionsDlg::CScanOptionsDlg(CIniFile &ini,
                                 CScanSourceSearch::Lister listSources,
                                 QWidget *parent)
    : QDialog(parent)
    , m_ini(ini)
{
    setObjectName(QStringLiteral("189"));
    setWindowTitle(tr("Scan Settings"));
    auto *layout = new QVBoxLayout(this);
    const auto &s = CScanOptions::ScanLimits;
    const auto &b = CScanOptions::BWLimits;

    auto *source = new QGroupBox(tr("Scan Data Source"), this);
    auto *sourceGrid = new QGridLayout(source);
    m_grey = new QRadioButton(tr("Grey"), source);
    m_grey->setObjectName(QStringLiteral("1108"));
    m_colour = new QRadioButton(tr("Color"), source);
    m_colour->setObjectName(QStringLiteral("1109"));
    m_scanBrightness = MakeSpin("1105", s.minBrightness, s.maxBrightness, source);
    m_scanContrast = MakeSpin("1107", s.minContrast, s.maxContrast, source);
    sourceGrid->addWidget(m_grey, 0, 0);
    sourceGrid->addWidget(m_colour, 0, 1);
    sourceGrid->addWidget(new QLabel(tr("Brightness"), source), 1, 0);
    sourceGrid->addWidget(m_scanBrightness, 1, 1);
    sourceGrid->addWidget(new QLabel(tr("Contrast"), source), 1, 2);
    sourceGrid->addWidget(m_scanContrast, 1, 3);
    m_source = new QComboBox(source);
    m_source->setObjectName(QStringLiteral("ScanSource"));
    m_source->addItem(tr("As the scanner starts"), QString());
    sourceGrid->addWidget(new QLabel(tr("Document source"), source), 2, 0);
    sourceGrid->addWidget(m_source, 2, 1, 1, 3);
    m_searching = new QLabel(tr("Looking for the scanners' sources ..."), source);
    m_searching->setObjectName(QStringLiteral("ScanSourceSearch"));
    m_searching->hide();
    sourceGrid->addWidget(m_searching, 3, 1, 1, 3);
    layout->addWidget(source);

    auto *method = new QGroupBox(this);
    auto *grid = new QGridLayout(method);
    m_dither = new QRadioButton(tr("Image Optimized (Biger, Slower)"), method);
    m_dither->setObjectName(QStringLiteral("1093"));
    m_threshold = new QRadioButton(tr("Text Optimized (Smaller, Faster)"), method);
    m_threshold->setObjectName(QStringLiteral("1094"));
    m_ditherBrightness = MakeSpin("1095", b.minBrightness, b.maxBrightness, method);
    m_ditherContrast = MakeSpin("1099", b.minContrast, b.maxContrast, method);
    m_thresholdBrightness = MakeSpin("1097", b.minBrightness, b.maxBrightness, method);
    m_thresholdContrast = MakeSpin("1101", b.minContrast, b.maxContrast, method);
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

    // Kept for the file's sake; the scan dialog does not offer it.
    m_noPrompt = new QCheckBox(tr("Save the settings. Don't ask me again."), this);
    m_noPrompt->setObjectName(QStringLiteral("1104"));
    m_noPrompt->hide();
    layout->addWidget(m_noPrompt);

    AddOptionsButtons(*this, *layout, [this] {
        TakeOptions();
        m_options.SetDefaults();
        ShowOptions();
    });
    connect(m_dither, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });

    m_options.Load(m_ini);
    ShowOptions();

    if (listSources) {
        m_search = std::make_unique<CScanSourceSearch>(std::move(listSources));
        m_searching->show();
        connect(&m_searchPoll, &QTimer::timeout, this, [this] { PollSources(); });
        m_searchPoll.start(100);
    }
}

void CScanOptionsDlg::PollSources()
{
    QStringList sources;
    switch (m_search->Poll(&sources)) {
    case CScanSourceSearch::Searching:
        return;
    case CScanSourceSearch::Found:
        // Added after what is there, so that the user's choice meanwhile stays.
        for (const QString &name : sources) {
            if (m_source->findData(name) < 0)
                m_source->addItem(name, name);
        }
        m_searching->hide();
        break;
    case CScanSourceSearch::GivenUp:
        m_searching->setText(tr("The scanners did not answer."));
        break;
    }
    m_searchPoll.stop();
}

void CScanOptionsDlg::ShowOptions()
{
    (m_options.m_nScanSrcColor ? m_colour : m_grey)->setChecked(true);
    int source = m_source->findData(m_options.m_strDocumentSource);
    if (source < 0) {
        m_source->addItem(m_options.m_strDocumentSource, m_options.m_strDocumentSource);
        source = m_source->count() - 1;
    }
    m_source->setCurrentIndex(source);
    m_scanBrightness->setValue(m_options.m_scan.m_nBrightness);
    m_scanContrast->setValue(m_options.m_scan.m_nContrast);
    (m_options.DitherEnabled() ? m_dither : m_threshold)->setChecked(true);
    m_ditherBrightness->setValue(m_options.m_dither.m_nBrightness);
    m_ditherContrast->setValue(m_options.m_dither.m_nContrast);
    m_thresholdBrightness->setValue(m_options.m_threshold.m_nBrightness);
    m_thresholdContrast->setValue(m_options.m_threshold.m_nContrast);
    m_noPrompt->setChecked(m_options.m_bNoPrompt);
    UpdateEnabled();
}

void CScanOptionsDlg::TakeOptions()
{
    m_options.m_nScanSrcColor = m_colour->isChecked() ? 1 : 0;
    m_options.m_strDocumentSource = m_source->currentData().toString();
    m_options.m_scan = {m_scanBrightness->value(), m_scanContrast->value()};
    m_options.m_nBWMethod = m_dither->isChecked() ? CScanOptions::BW_DITHER
                                                  : CScanOptions::BW_THRESHOLD;
    m_options.m_dither = {m_ditherBrightness->value(), m_ditherContrast->value()};
    m_options.m_threshold = {m_thresholdBrightness->value(), m_thresholdContrast->value()};
    m_options.m_bNoPrompt = m_noPrompt->isChecked();
}

void CScanOptionsDlg::UpdateEnabled()
{
    const bool dither = m_dither->isChecked();
    m_ditherBrightness->setEnabled(dither);
    m_ditherContrast->setEnabled(dither);
    m_thresholdBrightness->setEnabled(!dither);
    m_thresholdContrast->setEnabled(!dither);
}

void CScanOptionsDlg::accept()
{
    TakeOptions();
    m_options.Save(m_ini);
    QDialog::accept();
}
