#pragma once

#include <QString>

#include <optional>

// How busy a server is, from its GET_SERVER_BUSY reply.
struct ServerBusy
{
    int lineSend = 0;
    int lineIdle = 0;
    int queueTotal = 0;
    int queueBefore = 0;
    double spaceAll = 0;
    double spaceFree = 0;
};

// The reply's values; nullopt when it carries no LINE_TOTAL (a server that cannot tell).
std::optional<ServerBusy> ParseServerBusyReply(const QString &reply);

// The score of a server, lower is better: the decimal digits "d1 d2(4) d3(3) d4 d5" with
// d1 = 1 for a server without a sending line, d2 the faxes queued before a new one per
// sending line, d3 the whole queue per sending line over ten, d4 = 9 - idle lines, d5 the free
// share of the disk in tenths. Each field is clamped to its digits, so figures out of range
// (negative ones included) can never spill into a neighbouring field; a server that reports
// no disk at all gets d5 = 9.
int ServerBusyScore(const ServerBusy &busy);
