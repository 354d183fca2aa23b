/*
 * Turns a MsgPacket into one datagram and back, field by field, so that neither struct padding nor
 * the machine's byte order reaches the wire. Encode and Decode walk the same field order through
 * put and get, so a field changed in one must change in the other and in FixedSize. Decode fills a
 * local packet and hands it over only after the last check.
 */
#include "MsgPacket.h"

#include <cstring>

namespace {

constexpr quint32 Magic = 0x4D56524F; // "ORVM"
constexpr quint16 Version = 1;
// Sums to 62 bytes, the path length field included; with a path of 107 bytes the largest packet is
// 169.
constexpr size_t FixedSize = 4 + 2 + 2 + 4 + 4 + 8 + 8 + 8 + 8 + 4 + 8 + 2;

template<class T>
void put(QByteArray &out, T value)
{
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(value);
    // Low byte first: a quint16 of 258 goes out as 02 01.
    for (size_t i = 0; i < sizeof(T); ++i)
        out.append(static_cast<char>((u >> (8 * i)) & 0xFF));
}

template<class T>
T get(const unsigned char *&p)
{
    using U = std::make_unsigned_t<T>;
    U u = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        u |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
    p += sizeof(T);
    return static_cast<T>(u);
}

} // namespace

QByteArray MsgPacket::Encode() const
{
    QByteArray out;
    const QByteArray path = replyPath.left(MaxReplyPath);
    out.reserve(int(FixedSize) + path.size());
    put<quint32>(out, Magic);
    put<quint16>(out, Version);
    put<quint16>(out, kind);
    put<qint32>(out, hwnd);
    put<quint32>(out, message);
    put<quint64>(out, wParam);
    put<qint64>(out, lParam);
    put<quint64>(out, seq);
    put<quint64>(out, deadline);
    put<quint32>(out, ok);
    put<qint64>(out, result);
    put<quint16>(out, quint16(path.size()));
    out.append(path);
    return out;
}

bool MsgPacket::Decode(const char *data, size_t size, MsgPacket &out)
{
    if (!data || size < FixedSize)
        return false;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data);
    if (get<quint32>(p) != Magic || get<quint16>(p) != Version)
        return false;
    MsgPacket packet;
    packet.kind = get<quint16>(p);
    if (packet.kind < Post || packet.kind > Reply)
        return false;
    packet.hwnd = get<qint32>(p);
    packet.message = get<quint32>(p);
    packet.wParam = get<quint64>(p);
    packet.lParam = get<qint64>(p);
    packet.seq = get<quint64>(p);
    packet.deadline = get<quint64>(p);
    packet.ok = get<quint32>(p);
    packet.result = get<qint64>(p);
    const quint16 pathLength = get<quint16>(p);
    // The size must match exactly, 62 + 20 = 82 bytes for a path of 20, so a cut or padded
    // datagram fails before the path is read.
    if (pathLength > MaxReplyPath || size != FixedSize + pathLength)
        return false;
    packet.replyPath = QByteArray(reinterpret_cast<const char *>(p), pathLength);
    if (packet.replyPath.contains('\0'))
        return false;
    out = packet;
    return true;
}
