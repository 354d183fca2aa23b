/*
 * Plays one file at a time by loading it whole and writing it to a new device as a single buffer.
 * m_lock serialises PlayFile and Stop, while the device's callback only clears the atomic
 * m_bPlaying. A finished sound keeps its device until the next Stop or PlayFile that replaces it.
 */
#include "WavePlayer.h"

CWavePlayer::CWavePlayer(WaveOutFactory factory)
    : m_factory(std::move(factory))
{}

CWavePlayer::~CWavePlayer()
{
    Stop();
}

void CWavePlayer::StopLocked()
{
    if (!m_device)
        return;
    // Reset hands the buffer back (through the callback) before it returns, so Close finds
    // nothing queued.
    m_device->Reset();
    m_device->Unprepare(&m_header);
    m_device->Close();
    m_device.reset();
    m_bPlaying = false;
}

void CWavePlayer::Stop()
{
    std::lock_guard<std::mutex> guard(m_lock);
    StopLocked();
}

bool CWavePlayer::PlayFile(const QString &path, bool noStop)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (noStop && m_bPlaying)
        return false;
    // Must come before Load, which replaces the samples the old device may still be reading.
    StopLocked();

    QString error;
    if (!m_wave.Load(path, &error)) {
        m_lastError = path + QStringLiteral(": ") + error;
        return false;
    }
    std::unique_ptr<IWaveOut> device = m_factory ? m_factory() : nullptr;
    if (!device) {
        m_lastError = QStringLiteral("no sound device");
        return false;
    }
    // Set before Write, because a short sound may end, and the callback clear the flag, before
    // Write returns.
    m_bPlaying = true;
    MMRESULT r = device->Open(m_wave.m_format, [this](WAVEHDR *) { m_bPlaying = false; });
    if (r == MMSYSERR_NOERROR) {
        m_header = WAVEHDR();
        m_header.lpData = reinterpret_cast<BYTE *>(m_wave.m_samples.data());
        m_header.dwBufferLength = DWORD(m_wave.m_samples.size());
        r = device->Prepare(&m_header);
        if (r == MMSYSERR_NOERROR)
            r = device->Write(&m_header);
        if (r != MMSYSERR_NOERROR) {
            device->Reset();
            device->Close();
        }
    }
    if (r != MMSYSERR_NOERROR) {
        m_bPlaying = false;
        m_lastError = device->ErrorText(r);
        return false;
    }
    // Kept only on success; on failure the local pointer destroys the device.
    m_device = std::move(device);
    return true;
}

QString CWavePlayer::LastError() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastError;
}
