#pragma once

#include "platform/kernel/SharedBlock.h"

#include <QByteArray>
#include <QString>

// The client's publication of the logged-in account, the block "ORVANE_USER_INFO": exactly
// 2048 bytes, bytes 0-3 zero, the account name in UTF-16LE from byte 4 with its terminator,
// every other byte zero. It exists from the end of the login until the client ends; the viewer
// reads its absence as "nobody is logged in". A block left by a killed client is held by
// nobody, so it counts as absent (see SharedBlock).
class CGlobalUserInfo
{
public:
    static constexpr size_t BlockSize = 2048;
    static constexpr char BlockName[] = "ORVANE_USER_INFO";
    // The longest name that leaves room for the terminator after the 4 leading bytes.
    static constexpr int MaxNameLength = 1021;

    // The record of an account name, cut to MaxNameLength units.
    static QByteArray MakeRecord(const QString &userName);

    // The block as the client left it: false when nobody is logged in (no living process
    // holds the block) or it cannot be mapped. A block shorter than 2048 bytes reads as zeros
    // behind its end.
    static bool Read(QByteArray *record);
    // The account name of a record: UTF-16LE from byte 4, up to its terminator or the record's
    // end.
    static QString UserName(const QByteArray &record);

    // Creates the block on first use, zero-fills it and copies the record (at most 2048 bytes).
    // False when the block cannot be created or mapped (it is then let go).
    bool Save(const QByteArray &record);
    void Close() { m_block.Close(); }
    bool IsOpen() const { return m_block.IsOpen(); }

private:
    SharedBlock m_block;
};
