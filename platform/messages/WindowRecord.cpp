/*
 * Turns one window's registry entry into a line of text and back. The parser is strict, so a
 * cut-off or foreign file is refused whole.
 */
#include "WindowRecord.h"

#include "platform/messages/MsgPacket.h"

#include <QList>

QByteArray WindowRecord::Encode() const
{
    return "ORVWIN 1 " + QByteArray::number(hwnd) + ' ' + QByteArray::number(pid) + ' '
           + QByteArray::number(userData) + ' ' + endpoint + '\n';
}

bool WindowRecord::Parse(const QByteArray &text, WindowRecord &out)
{
    if (!text.endsWith('\n') || text.size() > 512)
        return false;
    // Five words, then the socket path, which may hold blanks of its own.
    const QByteArray line = text.chopped(1);
    QList<QByteArray> fields;
    qsizetype start = 0;
    for (int i = 0; i < 5; ++i) {
        // Only the first five blanks split: "ORVWIN 1 65536 4242 7 /run/a b" gives five words, and
        // the rest, "/run/a b", stays in one piece as the path.
        const qsizetype blank = line.indexOf(' ', start);
        if (blank < 0)
            return false;
        fields.append(line.mid(start, blank - start));
        start = blank + 1;
    }
    fields.append(line.mid(start));
    if (fields[0] != "ORVWIN" || fields[1] != "1")
        return false;
    bool ok[3] = {};
    WindowRecord record;
    record.hwnd = fields[2].toInt(&ok[0]);
    record.pid = fields[3].toLongLong(&ok[1]);
    record.userData = fields[4].toInt(&ok[2]);
    record.endpoint = fields[5];
    if (!ok[0] || !ok[1] || !ok[2] || record.hwnd <= 0 || record.pid <= 0
        || record.endpoint.isEmpty() || record.endpoint.size() > MsgPacket::MaxReplyPath
        || record.endpoint.contains('\0'))
        return false;
    // Assigned only after each check has passed, so a caller's record is untouched on failure.
    out = record;
    return true;
}
