/*
 * A header with zero sizes goes out first, samples follow, and Close() goes back to fill in the
 * two sizes. m_dataBytes counts the samples for that, and m_failed carries a write error through
 * to the result of Close(). The destructor closes a file left open.
 */
#include "WaveFileWriter.h"

#include "platform/kernel/OwnerOnly.h"
#include "platform/kernel/WriteAll.h"

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

namespace {

// 12 bytes of RIFF and WAVE, 8 + 18 of the format chunk, 8 of the data chunk's head.
constexpr qint64 kHeaderBytes = 46;
// The RIFF size (38 + data + pad) must fit 32 bits.
constexpr qint64 kMaxDataBytes = 0xFFFFFFFFLL - kHeaderBytes;

void putLe32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

CWaveFileWriter::~CWaveFileWriter()
{
    Close();
}

bool CWaveFileWriter::Open(const QString &path, const WAVEFORMATEX &format)
{
    Close();
    m_fd = OpenOwnerOnly(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (m_fd < 0)
        return false;
    m_dataBytes = 0;
    m_failed = false;
    QByteArray head("RIFF");
    putLe32(head, 0);
    head.append("WAVEfmt ");
    putLe32(head, kWaveFormatBytes);
    head.append(WaveFormatBytes(format));
    head.append("data");
    putLe32(head, 0);
    if (!WriteAll(head.constData(), head.size())) {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

bool CWaveFileWriter::WriteAll(const void *data, qint64 length)
{
    // The "::" picks the free function; without it the method would call itself.
    if (::WriteAll(m_fd, static_cast<const char *>(data), length))
        return true;
    m_failed = true;
    return false;
}

bool CWaveFileWriter::Write(const void *data, qint64 length)
{
    if (m_fd < 0 || length <= 0)
        return m_fd >= 0;
    // Refused before anything is written and without setting m_failed, so the file can still close
    // well.
    if (qint64(m_dataBytes) + length > kMaxDataBytes)
        return false;
    if (!WriteAll(data, length))
        return false;
    m_dataBytes += quint32(length);
    return true;
}

bool CWaveFileWriter::Close()
{
    if (m_fd < 0)
        return true;
    const bool pad = (m_dataBytes & 1) != 0;
    if (pad)
        WriteAll("", 1);
    QByteArray riff;
    // The RIFF size leaves out its own first 8 bytes: 5 data bytes give 38 + 5 + 1 = 44 here and 5
    // in the data size.
    putLe32(riff, quint32(kHeaderBytes - 8 + m_dataBytes + (pad ? 1 : 0)));
    QByteArray data;
    putLe32(data, m_dataBytes);
    if (::pwrite(m_fd, riff.constData(), 4, 4) != 4 || ::pwrite(m_fd, data.constData(), 4, 42) != 4)
        m_failed = true;
    if (::close(m_fd) != 0)
        m_failed = true;
    m_fd = -1;
    return !m_failed;
}
