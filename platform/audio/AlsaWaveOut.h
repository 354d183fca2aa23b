#pragma once

#include "QueuedWaveOut.h"

#include <atomic>

typedef struct _snd_pcm snd_pcm_t;

// The sound card through ALSA. ALSA takes a buffer back as soon as it sits in the card's ring,
// not once it has played, so the ring is kept at about three buffers: the player's data source
// is then asked for data at the pace of playback, as its queue management expects.
class CAlsaWaveOut : public CQueuedWaveOut
{
public:
    // device: an ALSA PCM name ("default", or "null" for a device that plays nothing).
    explicit CAlsaWaveOut(QString device = QStringLiteral("default"));
    ~CAlsaWaveOut() override;

protected:
    MMRESULT OpenDevice(const WAVEFORMATEX &format) override;
    void PlayBlock(const BYTE *data, DWORD length) override;
    void DropDevice() override;
    void CloseDevice() override;
    QString DeviceErrorText() override;

private:
    QString m_device;
    snd_pcm_t *m_pcm = nullptr;
    unsigned m_frameBytes = 0;
    std::atomic<int> m_lastError{0};
};
