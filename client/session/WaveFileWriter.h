#pragma once

#include "platform/audio/WaveTypes.h"

#include <QString>

// Writes a RIFF WAVE file of PCM as it arrives:
//   0  "RIFF", size, "WAVE"
//   12 "fmt ", 18, the 18 bytes of the format
//   38 "data", size
//   46 the samples
// The sizes are written when the file is closed. An odd data size gets one pad byte after the
// samples, counted in the RIFF size but not in the data size.
class CWaveFileWriter
{
public:
    CWaveFileWriter() = default;
    ~CWaveFileWriter();
    CWaveFileWriter(const CWaveFileWriter &) = delete;
    CWaveFileWriter &operator=(const CWaveFileWriter &) = delete;

    // Creates the file (an existing one is replaced), the user's alone. False when it cannot.
    bool Open(const QString &path, const WAVEFORMATEX &format);
    bool IsOpen() const { return m_fd >= 0; }
    // Samples past what the sizes can count are dropped (false).
    bool Write(const void *data, qint64 length);
    // Writes the sizes and closes; false when a write failed.
    bool Close();

private:
    bool WriteAll(const void *data, qint64 length);

    int m_fd = -1;
    quint32 m_dataBytes = 0;
    bool m_failed = false;
};
