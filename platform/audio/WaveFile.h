#pragma once

#include "WaveTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A RIFF WAVE file read whole: its PCM format and its samples. Only what the wave device plays
// is taken: uncompressed PCM, 8 or 16 bits, 1 to 8 channels, 1 Hz to 384 kHz. The file comes
// from the user (the options dialog's Browse), so every size is checked against what is
// really there; a "data" chunk that claims more than the file holds is cut to the file.
class CWaveFile
{
public:
    // Larger files are refused unread: a notice sound is a few seconds.
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

    // False with a short reason in *error when the bytes are not a playable WAVE file.
    bool Parse(QByteArrayView bytes, QString *error = nullptr);
    bool Load(const QString &path, QString *error = nullptr);

    WAVEFORMATEX m_format;
    QByteArray m_samples;
};
