#pragma once

#include "platform/base/WinTypes.h"

#include <QByteArray>

// One datagram between the processes of a session (see CMsgEndpoint). Little-endian, field by
// field:
//   u32 magic "ORVM", u16 version 1, u16 kind,
//   i32 hwnd, u32 message, u64 wParam, i64 lParam,
//   u64 seq, u64 deadline, u32 ok, i64 result,
//   u16 reply path length, reply path bytes (at most MaxReplyPath).
// Only integers travel: a pointer in lParam means nothing in the other process.
struct MsgPacket
{
    enum Kind : quint16 { Post = 1, Send = 2, Reply = 3 };
    static constexpr int MaxReplyPath = 107; // sun_path less its terminator

    quint16 kind = Post;
    HWND hwnd = 0;
    UINT message = 0;
    quint64 wParam = 0;
    qint64 lParam = 0;
    quint64 seq = 0; // Send/Reply: pairs a reply with its send
    // Send: when the sender stops waiting, in nanoseconds of the monotonic clock, which all
    // processes of the machine share; a message taken up later is dropped unhandled.
    quint64 deadline = 0;
    quint32 ok = 0;       // Reply: the target handled the message
    qint64 result = 0;    // Reply: what the handler returned
    QByteArray replyPath; // Send: the sender's socket

    QByteArray Encode() const;
    // False for anything that is not a whole, well-formed packet.
    static bool Decode(const char *data, size_t size, MsgPacket &out);
};
