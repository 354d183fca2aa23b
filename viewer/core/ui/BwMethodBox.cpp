/*
 * Lets the user choose between two black-and-white methods and edit a brightness and contrast pair
 * for each. Show fills the fields from the caller's values, and the getters read them straight
 * back from the widgets, which hold the only copy. UpdateEnabled ties the spin boxes to the radio
 * buttons, both after Show and when the user switches.
 */
#include "BwMethodBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

QSpinBox *MakeOptionSpin(const char *name, int low, int high, QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    // QSpinBox clamps later setValue calls to this range, so a stored value outside it is shown,
    // and read back, as the nearest limit.
    spin->setRange(low, high);
    return spin;
}

CBwMethodBox::CBwMethodBox(const CBrightnessPair::Limits &dither,
                           const CBrightnessPair::Limits &threshold,
                           QWidget *parent)
    : QGroupBox(parent)
{
    auto *grid = new QGridLayout(this);
    m_dither = new QRadioButton(tr("Image Optimized (Biger, Slower)"), this);
    m_dither->setObjectName(QStringLiteral("1093"));
    m_threshold = new QRadioButton(tr("Text Optimized (Smaller, Faster)"), this);
    m_threshold->setObjectName(QStringLiteral("1094"));
    m_ditherBrightness = MakeOptionSpin("1095", dither.minBrightness, dither.maxBrightness, this);
    m_ditherContrast = MakeOptionSpin("1099", dither.minContrast, dither.maxContrast, this);
    m_thresholdBrightness
        = MakeOptionSpin("1097", threshold.minBrightness, threshold.maxBrightness, this);
    m_thresholdContrast = MakeOptionSpin("1101", threshold.minContrast, threshold.maxContrast, this);
    grid->addWidget(m_dither, 0, 0, 1, 4);
    grid->addWidget(new QLabel(tr("Brightness"), this), 1, 0);
    grid->addWidget(m_ditherBrightness, 1, 1);
    grid->addWidget(new QLabel(tr("Contrast"), this), 1, 2);
    grid->addWidget(m_ditherContrast, 1, 3);
    grid->addWidget(m_threshold, 2, 0, 1, 4);
    grid->addWidget(new QLabel(tr("Brightness"), this), 3, 0);
    grid->addWidget(m_thresholdBrightness, 3, 1);
    grid->addWidget(new QLabel(tr("Contrast"), this), 3, 2);
    grid->addWidget(m_thresholdContrast, 3, 3);
    // Both radio buttons have this box as parent, so Qt keeps them exclusive and m_dither toggles
    // on a switch in either direction. One connection is therefore enough.
    connect(m_dither, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
}

void CBwMethodBox::Show(bool dither,
                        const CBrightnessPair &ditherPair,
                        const CBrightnessPair &thresholdPair)
{
    (dither ? m_dither : m_threshold)->setChecked(true);
    // Both pairs are filled in, also that of the method not chosen, because the caller reads both
    // back when it stores the options.
    m_ditherBrightness->setValue(ditherPair.m_nBrightness);
    m_ditherContrast->setValue(ditherPair.m_nContrast);
    m_thresholdBrightness->setValue(thresholdPair.m_nBrightness);
    m_thresholdContrast->setValue(thresholdPair.m_nContrast);
    // Needed besides the signal: when the threshold is chosen on a new box, m_dither was already
    // unchecked and sends no toggled, so its spin boxes would stay enabled.
    UpdateEnabled();
}

bool CBwMethodBox::Dither() const
{
    return m_dither->isChecked();
}

CBrightnessPair CBwMethodBox::DitherPair() const
{
    // A disabled spin box still returns its value, so the pair is valid whichever method is
    // chosen.
    return {m_ditherBrightness->value(), m_ditherContrast->value()};
}

CBrightnessPair CBwMethodBox::ThresholdPair() const
{
    return {m_thresholdBrightness->value(), m_thresholdContrast->value()};
}

void CBwMethodBox::UpdateEnabled()
{
    const bool dither = m_dither->isChecked();
    m_ditherBrightness->setEnabled(dither);
    m_ditherContrast->setEnabled(dither);
    m_thresholdBrightness->setEnabled(!dither);
    m_thresholdContrast->setEnabled(!dither);
}
