#include "HttpClient.h"

#include "HttpLibrary.h"

#include "platform/kernel/LibraryLoader.h"

#include <QMutex>

namespace {

constexpr char kUpdateServer[] = "update.orvane.net";

QMutex g_serverLock;
QString g_server;

// libOrvaneNet, loaded at the first transfer; null, with the loader's reason in *error, when
// it cannot be.
IHttpLibrary *Library(QString *error)
{
    static QString reason;
    static IHttpLibrary *const library
        = LoadSystemLibrary<IHttpLibrary>("libOrvaneNet.so", "OrvaneHttpLibrary", &reason);
    if (!library && error)
        *error = reason;
    return library;
}

// A transfer that could not start because the library is missing fails as a network error
// does, the reason (which names the missing library) as its message.
bool Unavailable(HttpTransfer *transfer, const QString &reason)
{
    *transfer = HttpTransfer();
    transfer->error = -1;
    transfer->errorText = reason;
    return false;
}

} // namespace

bool HttpGet(const QString &url, HttpReply *reply, int timeoutMs, qsizetype maxBytes)
{
    IHttpLibrary *const library = Library(nullptr);
    if (!library) {
        *reply = HttpReply();
        return false;
    }
    return library->Get(url, reply, timeoutMs, maxBytes);
}

QString UpdateServer()
{
    QMutexLocker locker(&g_serverLock);
    return g_server.isEmpty() ? QString::fromLatin1(kUpdateServer) : g_server;
}

void SetUpdateServer(const QString &hostAndPort)
{
    QMutexLocker locker(&g_serverLock);
    g_server = hostAndPort;
}

bool HttpQueryHeaders(const QString &url, const HttpOptions &options, HttpTransfer *transfer)
{
    QString reason;
    IHttpLibrary *const library = Library(&reason);
    return library ? library->QueryHeaders(url, options, transfer) : Unavailable(transfer, reason);
}

bool HttpFetch(const QString &url,
               const HttpOptions &options,
               const HttpReceiver &receive,
               HttpTransfer *transfer)
{
    QString reason;
    IHttpLibrary *const library = Library(&reason);
    return library ? library->Fetch(url, options, receive, transfer)
                   : Unavailable(transfer, reason);
}
