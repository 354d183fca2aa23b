/*
 * Changes single fields of a PCM format and brings the derived ones back in step.
 */
#include "WaveFormat.h"

void CWaveFormat::SetBitsPerSample(WORD bits)
{
    m_wfx.wBitsPerSample = bits;
    Recompute();
}

void CWaveFormat::SetSamplesPerSec(DWORD rate)
{
    m_wfx.nSamplesPerSec = rate;
    Recompute();
}

void CWaveFormat::SetChannels(WORD channels)
{
    m_wfx.nChannels = channels;
    Recompute();
}

void CWaveFormat::Recompute()
{
    // Alignment comes first because the byte rate uses it: 16-bit stereo gives 4.
    m_wfx.nBlockAlign = WORD(m_wfx.nChannels * (m_wfx.wBitsPerSample / 8));
    m_wfx.nAvgBytesPerSec = m_wfx.nSamplesPerSec * m_wfx.nBlockAlign;
}
