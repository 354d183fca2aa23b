#pragma once

#include "viewer/core/BrightnessPair.h"

#include "platform/base/WinTypes.h"

#include <QString>

class CIniFile;

// The scanning choices ([ScanOptions] of "UserSetting.ini"): the scanner's colour mode and
// document source, the brightness and contrast given to the scanner, and the reduction of the scanned picture to
// black and white. The brightness and contrast of the reduction go beyond one step of the
// image operations (±255, ±100): the conversion applies them in several steps.
class CScanOptions
{
public:
    static constexpr int BW_DITHER = 0;
    static constexpr int BW_THRESHOLD = 1;
    static constexpr CBrightnessPair::Limits ScanLimits{-1000, 1000, -1000, 1000, 0, 0};
    static constexpr CBrightnessPair::Limits BWLimits{-2550, 2550, -1000, 1000, -30, 60};
    // What the spin buttons step within; the fields accept the wider ranges above.
    static constexpr int kSpinBrightness = 255;
    static constexpr int kSpinContrast = 100;
    static constexpr int kSpinScan = 1000;

    void Load(const CIniFile &ini);
    bool Save(CIniFile &ini) const;
    void SetDefaults();
    bool InRange() const;
    bool DitherEnabled() const { return m_nBWMethod == BW_DITHER; }

    int m_nScanSrcColor = 0; // 0 grey, 1 colour
    // The scanner's document source by its name ("Flatbed", "Automatic Document Feeder");
    // empty: the one the scanner starts with.
    QString m_strDocumentSource;
    CBrightnessPair m_scan{0, 0};
    int m_nBWMethod = BW_THRESHOLD;
    CBrightnessPair m_dither{-30, 60};
    CBrightnessPair m_threshold{-30, 60};
    BOOL m_bNoPrompt = FALSE;
};
