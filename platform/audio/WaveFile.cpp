/*
 * Turns the bytes of a RIFF WAVE file into a format and a block of whole sample frames. Load
 * limits the size and passes the bytes to Parse, which walks the chunks, remembers "fmt " and
 * finishes at the first "data" chunk; other chunks are skipped. When Parse fails, m_samples is
 * left empty, though m_format may already be filled in.
 */
#include "WaveFile.h"

#include <QFile>

namespace {

// The uint8_t casts keep bytes above 0x7F from being sign-extended. Bytes 44 AC 00 00 give 44100
// on any host.
uint32_t Le32(const char *p)
{
    return uint32_t(uint8_t(p[0])) | uint32_t(uint8_t(p[1])) << 8 | uint32_t(uint8_t(p[2])) << 16
           | uint32_t(uint8_t(p[3])) << 24;
}

uint16_t Le16(const char *p)
{
    return uint16_t(uint8_t(p[0]) | uint8_t(p[1]) << 8);
}

// Returns false in every case, so callers can report and leave in one statement; error may be
// null.
bool Fail(QString *error, const char *text)
{
    if (error)
        *error = QString::fromLatin1(text);
    return false;
}

} // namespace

bool CWaveFile::Parse(QByteArrayView bytes, QString *error)
{
    m_format = WAVEFORMATEX();
    m_samples.clear();
    if (bytes.size() < 12 || bytes.first(4) != "RIFF" || bytes.sliced(8, 4) != "WAVE")
        return Fail(error, "not a RIFF WAVE file");

    bool haveFormat = false;
    qsizetype pos = 12;
    // Chunks: 4-byte id, 4-byte length, the body padded to an even length.
    while (bytes.size() - pos >= 8) {
        const char *head = bytes.data() + pos;
        const QByteArrayView id(head, 4);
        // Held in 64 bits, so a stored length of 0xFFFFFFFF stays positive in the comparisons
        // below.
        const qint64 length = Le32(head + 4);
        const qsizetype body = pos + 8;
        const qsizetype available = bytes.size() - body;
        if (id == "fmt ") {
            if (length < 16 || available < 16)
                return Fail(error, "format chunk too short");
            const char *f = bytes.data() + body;
            m_format.wFormatTag = Le16(f);
            m_format.nChannels = Le16(f + 2);
            m_format.nSamplesPerSec = Le32(f + 4);
            m_format.nAvgBytesPerSec = Le32(f + 8);
            m_format.nBlockAlign = Le16(f + 12);
            m_format.wBitsPerSample = Le16(f + 14);
            m_format.cbSize = 0;
            haveFormat = true;
        } else if (id == "data") {
            // The format has to come first, since the frame size is needed to cut the samples.
            if (!haveFormat)
                return Fail(error, "data before format");
            if (m_format.wFormatTag != WAVE_FORMAT_PCM)
                return Fail(error, "not PCM");
            if (m_format.wBitsPerSample != 8 && m_format.wBitsPerSample != 16)
                return Fail(error, "unsupported sample size");
            if (m_format.nChannels < 1 || m_format.nChannels > 8)
                return Fail(error, "unsupported channel count");
            if (m_format.nSamplesPerSec < 1 || m_format.nSamplesPerSec > 384000)
                return Fail(error, "unsupported sample rate");
            // The stored alignment and rate are recomputed: a device trusts them.
            m_format.nBlockAlign = WORD(m_format.nChannels * m_format.wBitsPerSample / 8);
            // Cannot overflow after the checks above: at most 384000 * 16 = 6,144,000.
            m_format.nAvgBytesPerSec = m_format.nSamplesPerSec * m_format.nBlockAlign;
            qint64 take = std::min<qint64>(length, available);
            // The checks make nBlockAlign at least 1, so the remainder is defined. With 1001 bytes
            // of 16-bit stereo, 1000 are kept.
            take -= take % m_format.nBlockAlign; // whole frames only
            m_samples = bytes.sliced(body, qsizetype(take)).toByteArray();
            if (m_samples.isEmpty())
                return Fail(error, "no samples");
            return true;
        }
        // A skipped chunk that runs past the end leaves nowhere to look for the next one.
        if (length > available)
            break;
        // A body at 20 with length 5 puts the next chunk at 26. If the final pad byte is absent,
        // pos passes the end by one and the signed loop test stops.
        pos = body + qsizetype(length) + (length & 1);
    }
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

bool CWaveFile::Load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(error, "cannot open the file");
    if (file.size() > kMaxFileBytes)
        return Fail(error, "file too large");
    // The read is capped too, in case the file grows after the size check. A failed read gives no
    // bytes, which Parse rejects.
    return Parse(file.read(kMaxFileBytes), error);
}
