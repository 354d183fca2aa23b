/*
 * Turns a server's busy reply into numbers and packs them into one integer, so that comparing two
 * servers is a single comparison in which a higher digit group outweighs all lower ones.
 */
#include "ServerBusyScore.h"

#include "client/session/TagMessage.h"

#include <algorithm>
#include <cmath>

std::optional<ServerBusy> ParseServerBusyReply(const QString &reply)
{
    if (CTagMessage::GetValue(reply, u"LINE_TOTAL").isEmpty())
        return std::nullopt;
    auto number = [&](QStringView tag) { return CTagMessage::GetValue(reply, tag).toInt(); };
    auto real = [&](QStringView tag) { return CTagMessage::GetValue(reply, tag).toDouble(); };
    ServerBusy b;
    b.lineSend = number(u"LINE_SEND");
    b.lineIdle = number(u"LINE_IDLE");
    b.queueTotal = number(u"QUEUE_TOTAL");
    b.queueBefore = number(u"QUEUE_BEFORE");
    b.spaceAll = real(u"SPACE_ALL");
    b.spaceFree = real(u"SPACE_FREE");
    return b;
}

int ServerBusyScore(const ServerBusy &b)
{
    const bool noLine = b.lineSend <= 0;
    const int d1 = noLine ? 1 : 0;
    const int d2 = std::clamp(noLine ? b.queueBefore : b.queueBefore / b.lineSend, 0, 9999);
    const int d3 = std::clamp((noLine ? b.queueTotal : b.queueTotal / b.lineSend) / 10, 0, 999);
    // The floor of -1 keeps the subtraction from overflowing on a hugely negative count.
    const int d4 = std::clamp(9 - std::max(b.lineIdle, -1), 0, 9);
    int d5 = 9;
    if (b.spaceAll > 0) {
        const double share = b.spaceFree / b.spaceAll * 10.0;
        d5 = std::isfinite(share) ? int(std::clamp(std::trunc(share), 0.0, 9.0)) : 9;
    }
    // Two sending lines, 7 faxes before, 45 in total, 1 idle and a quarter free give 300282; the
    // largest possible sum, 1999999999, still fits an int.
    return d1 * 1000000000 + d2 * 100000 + d3 * 100 + d4 * 10 + d5;
}
