#pragma once

#include "WaveTypes.h"

#include <QString>

#include <functional>
#include <memory>

// A wave-output device. Written buffers are played in order and each comes back through the
// done callback (on a thread of the device's) once the device is finished with it. Calls come
// from the player's owner and from its thread: a device serialises them itself.
//
// Reset hands every buffer still queued back through the callback before it returns, so that
// an owner that ends its thread right after a stop loses none of them.
class IWaveOut
{
public:
    using DoneCallback = std::function<void(WAVEHDR *header)>;

    virtual ~IWaveOut() = default;

    virtual MMRESULT Open(const WAVEFORMATEX &format, DoneCallback done) = 0;
    virtual MMRESULT Prepare(WAVEHDR *header) = 0;
    virtual MMRESULT Write(WAVEHDR *header) = 0;
    // WAVERR_STILLPLAYING while the device still holds the header.
    virtual MMRESULT Unprepare(WAVEHDR *header) = 0;
    virtual MMRESULT Reset() = 0;
    // WAVERR_STILLPLAYING while buffers are queued.
    virtual MMRESULT Close() = 0;
    // The device's text for an error code, at most 100 characters.
    virtual QString ErrorText(MMRESULT code) = 0;
};

// Makes the device a player opens: the sound card (CAlsaWaveOut) in the programs, a file or
// nothing in tests (CFileWaveOut, orvane_platform_audio_testing).
using WaveOutFactory = std::function<std::unique_ptr<IWaveOut>()>;

// The sound card's default output.
WaveOutFactory DefaultWaveOutFactory();
