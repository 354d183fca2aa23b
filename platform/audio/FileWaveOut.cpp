/*
 * Stands in for a sound card by appending each buffer to a file and, if paced, waiting out its
 * playing time.
 */
#include "FileWaveOut.h"

CFileWaveOut::CFileWaveOut(QString path, bool paced)
    : m_path(std::move(path))
    , m_paced(paced)
{}

CFileWaveOut::~CFileWaveOut()
{
    // Must run here, while the writer thread can still reach this class's overrides and m_file.
    Shutdown();
}

MMRESULT CFileWaveOut::OpenDevice(const WAVEFORMATEX &format)
{
    if (m_openResult != MMSYSERR_NOERROR)
        return m_openResult;
    m_bytesPerSec = format.nAvgBytesPerSec;
    if (!m_path.isEmpty()) {
        m_file.setFileName(m_path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            return MMSYSERR_ERROR;
    }
    return MMSYSERR_NOERROR;
}

void CFileWaveOut::PlayBlock(const BYTE *data, DWORD length)
{
    if (m_file.isOpen()) {
        m_file.write(reinterpret_cast<const char *>(data), qint64(length));
        m_file.flush();
    }
    // 1600 bytes at 16000 bytes per second wait 100 ms; Reset cuts the wait short.
    if (m_paced && m_bytesPerSec > 0)
        WaitUnlessAborted(int(qint64(length) * 1000 / m_bytesPerSec));
}

void CFileWaveOut::CloseDevice()
{
    m_file.close();
}
