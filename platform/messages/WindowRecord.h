#pragma once

#include "platform/base/WinTypes.h"

#include <QByteArray>

// The entry of one top-level window in the session's window registry: one small text file
// "<RuntimeFolder>/windows/<handle>" holding
//   ORVWIN 1 <handle> <pid> <user-data word> <socket path of the owning process>\n
// Handles come from one counter and only grow, so their order is the order of creation.
struct WindowRecord
{
    HWND hwnd = 0;
    qint64 pid = 0;
    LONG userData = 0;
    QByteArray endpoint; // the owning process's datagram socket; its lock file is endpoint + ".lock"

    QByteArray Encode() const;
    // False for anything that is not a well-formed record.
    static bool Parse(const QByteArray &text, WindowRecord &out);
};
