#include "HttpClient.h"

#include <QMutex>

#include <curl/curl.h>

namespace {

constexpr char kUpdateServer[] = "update.orvane.net";

QMutex g_serverLock;
QString g_server;

struct Sink
{
    QByteArray *body;
    qsizetype maxBytes;
    bool overflow = false;
};

size_t onData(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const size_t bytes = size * count;
    if (sink->body->size() + qsizetype(bytes) > sink->maxBytes) {
        sink->overflow = true;
        return 0; // ends the transfer
    }
    sink->body->append(data, qsizetype(bytes));
    return bytes;
}

void initCurlOnce()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void) done;
}

} // namespace

bool HttpGet(const QString &url, HttpReply *reply, int timeoutMs, qsizetype maxBytes)
{
    initCurlOnce();
    *reply = HttpReply();
    CURL *curl = curl_easy_init();
    if (!curl)
        return false;
    const QByteArray u = url.toUtf8();
    Sink sink{&reply->body, maxBytes};
    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    reply->status = int(status);
    reply->complete = rc == CURLE_OK && !sink.overflow;
    return rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && sink.overflow);
}

QString UpdateServer()
{
    QMutexLocker locker(&g_serverLock);
    if (!g_server.isEmpty())
        return g_server;
    const QByteArray env = qgetenv("ORVANE_UPDATE_SERVER");
    return env.isEmpty() ? QString::fromLatin1(kUpdateServer) : QString::fromLocal8Bit(env);
}

void SetUpdateServer(const QString &hostAndPort)
{
    QMutexLocker locker(&g_serverLock);
    g_server = hostAndPort;
}
