#pragma once

#include "viewer/core/BrightnessPair.h"

#include <QGroupBox>

class QRadioButton;
class QSpinBox;

// The black-and-white method of the option dialogs: dithering ("Image Optimized") or a
// threshold ("Text Optimized"), each with its brightness and contrast; only the chosen method's
// pair can be changed.
class CBwMethodBox : public QGroupBox
{
public:
    CBwMethodBox(const CBrightnessPair::Limits &dither,
                 const CBrightnessPair::Limits &threshold,
                 QWidget *parent);

    void Show(bool dither, const CBrightnessPair &ditherPair, const CBrightnessPair &thresholdPair);
    bool Dither() const;
    CBrightnessPair DitherPair() const;
    CBrightnessPair ThresholdPair() const;

private:
    void UpdateEnabled();

    QRadioButton *m_dither;
    QRadioButton *m_threshold;
    QSpinBox *m_ditherBrightness;
    QSpinBox *m_ditherContrast;
    QSpinBox *m_thresholdBrightness;
    QSpinBox *m_thresholdContrast;
};

// A spin box named for the dialog's tests and the string tables' control ids.
QSpinBox *MakeOptionSpin(const char *name, int low, int high, QWidget *parent);
