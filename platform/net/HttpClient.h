#pragma once

#include <QByteArray>
#include <QString>

// A plain HTTP GET through libcurl, for the update server's short text replies.
struct HttpReply
{
    int status = 0;        // HTTP status; 0 when no reply came
    QByteArray body;       // at most maxBytes
    bool complete = false; // the whole body was read
};

// Fetches url with a bound on the whole transfer (timeoutMs) and on the body's size.
// Returns false when the server could not be reached or the transfer failed.
bool HttpGet(const QString &url,
             HttpReply *reply,
             int timeoutMs = 10000,
             qsizetype maxBytes = 1 << 20);

// The update server ("host" or "host:port") that answers the client's queries. Fixed in the
// program; tests and the run script point it elsewhere (also through ORVANE_UPDATE_SERVER).
QString UpdateServer();
void SetUpdateServer(const QString &hostAndPort);
