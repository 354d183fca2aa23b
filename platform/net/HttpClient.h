#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

// HTTP through libcurl, which lives in libOrvaneNet: the programs load it at the first transfer,
// and a transfer without it fails as one that could not reach its server does.

// A plain HTTP GET, for the update server's short text replies.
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
// program; tests point it elsewhere (SetUpdateServer), the environment never does.
QString UpdateServer();
void SetUpdateServer(const QString &hostAndPort);

// What a transfer learnt besides its body.
struct HttpTransfer
{
    int status = 0;                  // HTTP status of the final reply; 0 when none came
    qint64 contentLength = -1;       // its Content-Length; -1 when missing
    qint64 rangeStart = -1;          // first byte of a 206 reply's Content-Range; -1 when none
    qint64 rangeTotal = -1;          // whole size from that Content-Range; -1 when none or "*"
    int error = 0;                   // libcurl's code; 0 when the transfer went through, -1 when
                                     // libcurl could not be loaded
    QString errorText;               // its message on one line, for users
    bool stopped = false;            // ended by the stop flag or by the receiver of the data
    bool certificateRefused = false; // an HTTPS server whose certificate did not verify
};

// Bounds and extras of one transfer. Every wait is bounded: the connection by connectTimeoutMs,
// the transfer by stallTimeoutMs without a byte; a stop flag, when given, ends the transfer
// within a fraction of a second of being set.
struct HttpOptions
{
    QList<QByteArray> headers; // extra request headers, "Name: value" (as they go out)
    int connectTimeoutMs = 15000;
    int stallTimeoutMs = 30000;
    const std::atomic<bool> *stop = nullptr;
    int blockSize = 8192; // the receiver gets the body in blocks of at most this size
};

// GET url and read the headers of the reply only: the body is not fetched (some servers answer
// a HEAD request differently from a GET). True when a reply came.
bool HttpQueryHeaders(const QString &url, const HttpOptions &options, HttpTransfer *transfer);

// GET url and hand the body block by block to receive, which gets the reply's headers in
// `transfer` already filled in and returns false to end the transfer. True when the whole
// body came; false on a network error, a stop or a receiver that ended it.
using HttpReceiver
    = std::function<bool(const HttpTransfer &transfer, const char *data, qsizetype size)>;
bool HttpFetch(const QString &url,
               const HttpOptions &options,
               const HttpReceiver &receive,
               HttpTransfer *transfer);
