#pragma once

#include <QStringView>

class CIniFile;

// A brightness and contrast pair of the black-and-white reduction, with the range each value
// must lie in and the values a missing or broken pair falls back to.
struct CBrightnessPair
{
    struct Limits
    {
        int minBrightness, maxBrightness, minContrast, maxContrast;
        int defBrightness, defContrast;
    };

    int m_nBrightness = 0;
    int m_nContrast = 0;

    bool InRange(const Limits &limits) const;
    void SetDefaults(const Limits &limits);
    // Reads both keys; a pair that is missing or out of range as a pair (either value) takes
    // both its defaults.
    void Read(const CIniFile &ini,
              QStringView section,
              QStringView brightnessKey,
              QStringView contrastKey,
              const Limits &limits);
    // Writes both keys. An out-of-range pair is not written: the file keeps what it had, so a
    // dialog closed with a bad value never stores it.
    bool Write(CIniFile &ini,
               QStringView section,
               QStringView brightnessKey,
               QStringView contrastKey,
               const Limits &limits) const;
};
