#pragma once

#include "HttpClient.h"

// What libOrvaneNet (libcurl) gives the programs, which load it at the first HTTP transfer
// (platform/kernel/LibraryLoader.h): HttpGet, HttpQueryHeaders and HttpFetch reach their
// implementations here.
class IHttpLibrary
{
public:
    virtual ~IHttpLibrary() = default;
    virtual bool Get(const QString &url, HttpReply *reply, int timeoutMs, qsizetype maxBytes) = 0;
    virtual bool QueryHeaders(const QString &url, const HttpOptions &options, HttpTransfer *transfer)
        = 0;
    virtual bool Fetch(const QString &url,
                       const HttpOptions &options,
                       const HttpReceiver &receive,
                       HttpTransfer *transfer)
        = 0;
};

// The library's one export: its interface, which lives as long as the process.
extern "C" IHttpLibrary *OrvaneHttpLibrary();
