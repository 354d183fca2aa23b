#pragma once

#include "WaveTypes.h"

// A PCM format and the number of samples in each output buffer. The default is the voice format
// of the listen-in: mono, 11,025 samples per second, 16 bits, 1000 samples per buffer.
class CWaveFormat
{
public:
    CWaveFormat() = default;
    virtual ~CWaveFormat() = default;

    // Each setter recomputes the block alignment and the byte rate.
    void SetBitsPerSample(WORD bits);
    void SetSamplesPerSec(DWORD rate);
    void SetChannels(WORD channels);

    WAVEFORMATEX m_wfx;
    DWORD m_nSamplesPerBuffer = 1000;

private:
    void Recompute();
};
