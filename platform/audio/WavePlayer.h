#pragma once

#include "SoundPlayer.h"
#include "WaveFile.h"
#include "WaveOut.h"

#include <atomic>
#include <memory>
#include <mutex>

// Plays WAVE files on a wave device: the whole file as one buffer, asynchronously. Each sound
// opens the device anew (its format may differ) and the previous one is cut off first, which
// also closes its device. The device comes from the factory: the sound card in the program, a
// file or nothing in tests.
class CWavePlayer : public ISoundPlayer
{
public:
    explicit CWavePlayer(WaveOutFactory factory = DefaultWaveOutFactory());
    ~CWavePlayer() override;
    CWavePlayer(const CWavePlayer &) = delete;
    CWavePlayer &operator=(const CWavePlayer &) = delete;

    bool PlayFile(const QString &path, bool noStop) override;
    bool IsPlaying() const override { return m_bPlaying.load(); }
    void Stop() override;

    // The last failure's reason (file or device), for the log.
    QString LastError() const;

private:
    void StopLocked();

    WaveOutFactory m_factory;
    mutable std::mutex m_lock;
    std::unique_ptr<IWaveOut> m_device;
    CWaveFile m_wave; // the samples stay alive while the device holds them
    WAVEHDR m_header;
    std::atomic<bool> m_bPlaying{false};
    QString m_lastError;
};
