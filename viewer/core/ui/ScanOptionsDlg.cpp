/*
 * Edits the scan options while the scanners' document sources are looked up in the background. The
 * constructor shows the stored options at once, then starts a CScanSourceSearch and a timer;
 * PollSources runs on the timer and adds the names found to the combo box. TakeOptions and
 * ShowOptions copy between the fields and m_options. Only accept writes to the ini file, so Cancel
 * leaves the stored options as they were.
 */
#include "ScanOptionsDlg.h"

#include "BwMethodBox.h"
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
    m_scanBrightness = MakeOptionSpin("1105", s.minBrightness, s.maxBrightness, source);
    m_scanContrast = MakeOptionSpin("1107", s.minContrast, s.maxContrast, source);
    sourceGrid->addWidget(m_grey, 0, 0);
    sourceGrid->addWidget(m_colour, 0, 1);
    sourceGrid->addWidget(new QLabel(tr("Brightness"), source), 1, 0);
    sourceGrid->addWidget(m_scanBrightness, 1, 1);
    sourceGrid->addWidget(new QLabel(tr("Contrast"), source), 1, 2);
    sourceGrid->addWidget(m_scanContrast, 1, 3);
    m_source = new QComboBox(source);
    m_source->setObjectName(QStringLiteral("ScanSource"));
    // The entry's data, not its label, is what gets stored, so the translated text never reaches
    // the options. This one has a null string as data and so names no source.
    m_source->addItem(tr("As the scanner starts"), QString());
    sourceGrid->addWidget(new QLabel(tr("Document source"), source), 2, 0);
    sourceGrid->addWidget(m_source, 2, 1, 1, 3);
    m_searching = new QLabel(tr("Looking for the scanners' sources ..."), source);
    m_searching->setObjectName(QStringLiteral("ScanSourceSearch"));
    m_searching->hide();
    sourceGrid->addWidget(m_searching, 3, 1, 1, 3);
    layout->addWidget(source);

    // Both methods get the same limits here, unlike in the conversion dialog, which passes a
    // separate set for each.
    m_method = new CBwMethodBox(b, b, this);
    layout->addWidget(m_method);

    // Kept for the file's sake; the scan dialog does not offer it.
    m_noPrompt = new QCheckBox(tr("Save the settings. Don't ask me again."), this);
    m_noPrompt->setObjectName(QStringLiteral("1104"));
    m_noPrompt->hide();
    layout->addWidget(m_noPrompt);

    AddOptionsButtons(*this, *layout, [this] {
        // Takes the fields over first, so that whatever SetDefaults does not reset keeps the
        // user's entry.
        TakeOptions();
        m_options.SetDefaults();
        ShowOptions();
    });

    m_options.Load(m_ini);
    ShowOptions();

    // An empty lister means no search: the label stays hidden, the timer never starts, and the
    // combo box offers just the entries already in it.
    if (listSources) {
        m_search = std::make_unique<CScanSourceSearch>(std::move(listSources));
        m_searching->show();
        connect(&m_searchPoll, &QTimer::timeout, this, [this] { PollSources(); });
        // Asks ten times a second. With the default bound of 30000 ms that is about 300 polls
        // before the search is given up.
        m_searchPoll.start(100);
    }
}

void CScanOptionsDlg::PollSources()
{
    QStringList sources;
    switch (m_search->Poll(&sources)) {
    case CScanSourceSearch::Searching:
        // Returns past the stop() at the end, so the timer keeps running until the search is found
        // or given up.
        return;
    case CScanSourceSearch::Found:
        // Added after what is there, so that the user's choice meanwhile stays.
        for (const QString &name : sources) {
            // A stored source may already be listed by ShowOptions. With "ADF" present, a result
            // of "Flatbed" and "ADF" adds only "Flatbed".
            if (m_source->findData(name) < 0)
                m_source->addItem(name, name);
        }
        m_searching->hide();
        break;
    case CScanSourceSearch::GivenUp:
        // The label stays visible with the new text, and the entries already in the combo box can
        // still be chosen.
        m_searching->setText(tr("The scanners did not answer."));
        break;
    }
    m_searchPoll.stop();
}

void CScanOptionsDlg::ShowOptions()
{
    (m_options.m_nScanSrcColor ? m_colour : m_grey)->setChecked(true);
    int source = m_source->findData(m_options.m_strDocumentSource);
    // The stored source need not be in the list, as the search has not answered yet or its scanner
    // is off. It is added as an entry of its own, so that pressing OK does not replace it with
    // another one.
    if (source < 0) {
        m_source->addItem(m_options.m_strDocumentSource, m_options.m_strDocumentSource);
        // addItem appends, so the new entry is the last: with one entry before it, the count is 2
        // and its index 1.
        source = m_source->count() - 1;
    }
    m_source->setCurrentIndex(source);
    m_scanBrightness->setValue(m_options.m_scan.m_nBrightness);
    m_scanContrast->setValue(m_options.m_scan.m_nContrast);
    m_method->Show(m_options.DitherEnabled(), m_options.m_dither, m_options.m_threshold);
    m_noPrompt->setChecked(m_options.m_bNoPrompt);
}

void CScanOptionsDlg::TakeOptions()
{
    m_options.m_nScanSrcColor = m_colour->isChecked() ? 1 : 0;
    m_options.m_strDocumentSource = m_source->currentData().toString();
    m_options.m_scan = {m_scanBrightness->value(), m_scanContrast->value()};
    m_options.m_nBWMethod = m_method->Dither() ? CScanOptions::BW_DITHER
                                               : CScanOptions::BW_THRESHOLD;
    m_options.m_dither = m_method->DitherPair();
    m_options.m_threshold = m_method->ThresholdPair();
    // The box is hidden, so this hands back the value ShowOptions put there, and saving keeps it
    // unchanged.
    m_options.m_bNoPrompt = m_noPrompt->isChecked();
}

void CScanOptionsDlg::accept()
{
    // The fields must be taken over before the save, and both must happen before the base class
    // closes the dialog and exec returns.
    TakeOptions();
    m_options.Save(m_ini);
    QDialog::accept();
}
