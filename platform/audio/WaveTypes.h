#pragma once

#include "platform/base/WinTypes.h"

#include <QByteArray>

// The wave-output vocabulary that the player and its devices share, with the values that the
// system's callers and stored files use.

using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

// A played buffer comes back to the player thread with this message, the header in lParam.
constexpr UINT MM_WOM_DONE = 0x3BD;

constexpr WORD WAVE_FORMAT_PCM = 1;

// The PCM format as a WAVE file's "fmt " chunk stores it: 18 bytes, little-endian, in this
// order.
struct WAVEFORMATEX
{
    WORD wFormatTag = WAVE_FORMAT_PCM;
    WORD nChannels = 1;
    DWORD nSamplesPerSec = 11025;
    DWORD nAvgBytesPerSec = 22050;
    WORD nBlockAlign = 2;
    WORD wBitsPerSample = 16;
    WORD cbSize = 0;

    bool operator==(const WAVEFORMATEX &) const = default;
};

constexpr int kWaveFormatBytes = 18;

// The 18 bytes of the format, field by field.
inline QByteArray WaveFormatBytes(const WAVEFORMATEX &f)
{
    QByteArray out;
    auto put = [&out](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    put(f.wFormatTag, 2);
    put(f.nChannels, 2);
    put(f.nSamplesPerSec, 4);
    put(f.nAvgBytesPerSec, 4);
    put(f.nBlockAlign, 2);
    put(f.wBitsPerSample, 2);
    put(f.cbSize, 2);
    return out;
}

// One buffer in flight. The writer keeps the bytes and the header alive until the device hands
// the header back; dwUser is the writer's.
struct WAVEHDR
{
    BYTE *lpData = nullptr;
    DWORD dwBufferLength = 0;
    DWORD dwFlags = 0;
    void *dwUser = nullptr;
};

constexpr DWORD WHDR_DONE = 0x1;
constexpr DWORD WHDR_PREPARED = 0x2;
constexpr DWORD WHDR_INQUEUE = 0x10;
