#pragma once

#include "viewer/core/BrightnessPair.h"

#include "platform/base/WinTypes.h"

class CIniFile;

// The choices for turning colour or grey pictures into black-and-white fax pages
// ([ImageConvertOptions] and [VirtualPrintOptions] of "UserSetting.ini"), as the conversion
// options dialog shows and stores them. The page conversion reads the same keys.
class CConvertOptions
{
public:
    static constexpr int BW_DITHER = 0;
    static constexpr int BW_THRESHOLD = 1;
    static constexpr CBrightnessPair::Limits DitherLimits{-255, 255, -100, 100, 10, 2};
    static constexpr CBrightnessPair::Limits ThresholdLimits{1, 100, 1, 100, 10, 10};

    // Every key with its default; a broken pair takes the pair's defaults.
    void Load(const CIniFile &ini);
    // Every key; a pair out of its range keeps what the file had.
    bool Save(CIniFile &ini) const;
    // The "Default" button: both pairs at their defaults, threshold chosen.
    void SetDefaults();
    bool InRange() const;
    bool DitherEnabled() const { return m_nBWMethod == BW_DITHER; }

    int m_nPrintSrcColor = 0; // 0 black and white, 1 colour
    int m_nBWMethod = BW_THRESHOLD;
    CBrightnessPair m_dither{10, 2};
    CBrightnessPair m_threshold{10, 10};
    BOOL m_bNoPrompt = FALSE;
};
