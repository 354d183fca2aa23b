#include "AlsaWaveOut.h"

#include "platform/base/DebugTrace.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// A card that takes no data for this long has stalled: the buffer is given up rather than
// holding the player (and its owner's stop) for ever.
constexpr int kStallMs = 2000;
// The ring: three buffers of 1000 samples.
constexpr unsigned kLatencyFrames = 3000;

// ALSA prints its own complaints (no card, no configuration) on stderr; the player reports
// the failure itself, so they become developer trace lines.
void TraceAlsaError(const char *file, int line, const char *function, int err, const char *fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    char out[768];
    std::snprintf(out, sizeof out, "ALSA %s:%d %s: %s (%d)\n", file, line, function, text, err);
    DebugTrace(out);
}

} // namespace

CAlsaWaveOut::CAlsaWaveOut(QString device)
    : m_device(std::move(device))
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&TraceAlsaError); });
}

CAlsaWaveOut::~CAlsaWaveOut()
{
    Shutdown();
}

MMRESULT CAlsaWaveOut::OpenDevice(const WAVEFORMATEX &format)
{
    // Non-blocking open: a card that another program holds fails at once instead of waiting.
    int r = snd_pcm_open(&m_pcm,
                         m_device.toLocal8Bit().constData(),
                         SND_PCM_STREAM_PLAYBACK,
                         SND_PCM_NONBLOCK);
    if (r < 0) {
        m_lastError = r;
        m_pcm = nullptr;
        return MMSYSERR_NODRIVER;
    }
    const snd_pcm_format_t sampleFormat = format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8
                                                                     : SND_PCM_FORMAT_S16_LE;
    const unsigned latencyUs = unsigned(qint64(kLatencyFrames) * 1000000 / format.nSamplesPerSec);
    r = snd_pcm_set_params(m_pcm,
                           sampleFormat,
                           SND_PCM_ACCESS_RW_INTERLEAVED,
                           format.nChannels,
                           format.nSamplesPerSec,
                           1,
                           latencyUs);
    if (r < 0) {
        m_lastError = r;
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
        return WAVERR_BADFORMAT;
    }
    m_frameBytes = format.nBlockAlign;
    m_lastError = 0;
    return MMSYSERR_NOERROR;
}

void CAlsaWaveOut::PlayBlock(const BYTE *data, DWORD length)
{
    if (!m_pcm || m_frameBytes == 0)
        return;
    snd_pcm_uframes_t left = length / m_frameBytes;
    const BYTE *p = data;
    auto lastProgress = std::chrono::steady_clock::now();
    while (left > 0 && !aborting()) {
        snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, p, left);
        if (n == -EAGAIN) {
            snd_pcm_wait(m_pcm, 100);
        } else if (n < 0) {
            n = snd_pcm_recover(m_pcm, int(n), 1);
            if (n < 0) {
                m_lastError = int(n);
                return;
            }
        } else {
            left -= snd_pcm_uframes_t(n);
            p += size_t(n) * m_frameBytes;
            lastProgress = std::chrono::steady_clock::now();
            continue;
        }
        if (std::chrono::steady_clock::now() - lastProgress > std::chrono::milliseconds(kStallMs))
            return;
    }
}

void CAlsaWaveOut::DropDevice()
{
    if (m_pcm) {
        snd_pcm_drop(m_pcm);
        snd_pcm_prepare(m_pcm);
    }
}

void CAlsaWaveOut::CloseDevice()
{
    if (m_pcm) {
        snd_pcm_drop(m_pcm);
        snd_pcm_close(m_pcm);
        m_pcm = nullptr;
    }
}

QString CAlsaWaveOut::DeviceErrorText()
{
    const int e = m_lastError.load();
    return e ? QString::fromLocal8Bit(snd_strerror(e)) : QString();
}

WaveOutFactory DefaultWaveOutFactory()
{
    return [] { return std::make_unique<CAlsaWaveOut>(); };
}
