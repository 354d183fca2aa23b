#pragma once

#include "QueuedWaveOut.h"

#include <QFile>

// A device without sound: the bytes of every buffer go to a file in the order played (raw
// samples, no header), or nowhere when no path is given. Paced, it holds each buffer for the
// time it would take to play, so that a player behaves as with a sound card; unpaced, it hands
// buffers back at once.
class CFileWaveOut : public CQueuedWaveOut
{
public:
    explicit CFileWaveOut(QString path = {}, bool paced = true);
    ~CFileWaveOut() override;

    // What Open answers instead of opening (MMSYSERR_NOERROR: open normally).
    void SetOpenResult(MMRESULT result) { m_openResult = result; }

protected:
    MMRESULT OpenDevice(const WAVEFORMATEX &format) override;
    void PlayBlock(const BYTE *data, DWORD length) override;
    void CloseDevice() override;

private:
    QString m_path;
    bool m_paced;
    MMRESULT m_openResult = MMSYSERR_NOERROR;
    DWORD m_bytesPerSec = 0;
    QFile m_file;
};
