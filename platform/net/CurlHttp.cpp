/*
 * Runs HTTP GETs with libcurl, a fresh easy handle per call, behind the interface that
 * OrvaneHttpLibrary returns. Get collects a short body in memory through onData; QueryHeaders and
 * Fetch share perform, which passes one Transfer on the stack to the header, body and progress
 * callbacks. A callback ends a transfer by its return value and first sets a flag, so that the
 * code after curl_easy_perform can tell an intended end from a network failure.
 */
#include "HttpLibrary.h"

#include <curl/curl.h>

namespace {

// Lives on get's stack while the transfer runs; body points into the caller's reply.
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
    // A block that would pass the limit is dropped whole: with maxBytes 1000 and 900 held, 200
    // more are refused and the body stays at 900, while 100 more still fit.
    if (sink->body->size() + qsizetype(bytes) > sink->maxBytes) {
        sink->overflow = true;
        return 0; // ends the transfer
    }
    sink->body->append(data, qsizetype(bytes));
    return bytes;
}

void initCurlOnce()
{
    // Initialising a local static runs once even when several threads make their first transfer
    // together; the others wait until curl is ready.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void) done;
}

bool get(const QString &url, HttpReply *reply, int timeoutMs, qsizetype maxBytes)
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
    // Keeps curl from using signals for its timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    const CURLcode rc = curl_easy_perform(curl);
    // Stays 0 when the transfer failed before a status line came.
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    reply->status = int(status);
    reply->complete = rc == CURLE_OK && !sink.overflow;
    // An overflow counts as success with complete false, so the caller can still use the part of
    // the body that fitted. Other failures return false.
    return rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && sink.overflow);
}

// Shared by the three callbacks of one perform call; the pointers belong to the caller, who waits
// until the transfer is over.
struct Transfer
{
    HttpTransfer *result;
    const HttpOptions *options;
    const HttpReceiver *receive; // null: headers only
    bool headersOnly = false;
    bool endedByUs = false;
};

// The headers of every reply come through here, also those of a 100 Continue or a redirect
// before the final one: a status line starts the record afresh.
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    HttpTransfer &r = *t->result;
    if (line.startsWith("HTTP/")) {
        // "HTTP/1.1 206 Partial Content" gives 206 from the second part; a line without a second
        // part gives 0.
        const QList<QByteArray> parts = line.split(' ');
        r.status = parts.size() > 1 ? parts[1].toInt() : 0;
        r.contentLength = -1;
        r.rangeStart = -1;
        r.rangeTotal = -1;
        return bytes;
    }
    const qsizetype colon = line.indexOf(':');
    // The blank line that closes the headers also ends here. It must still be reported as
    // consumed, since a smaller count makes curl fail the transfer.
    if (colon <= 0)
        return bytes;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        r.contentLength = ok && n >= 0 ? n : -1;
    } else if (name == "content-range") {
        // "bytes FIRST-LAST/TOTAL", TOTAL may be "*"
        const QByteArray rangeText = value.startsWith("bytes") ? value.mid(5).trimmed()
                                                               : QByteArray();
        const qsizetype dash = rangeText.indexOf('-');
        const qsizetype slash = rangeText.indexOf('/');
        bool ok = false;
        if (dash > 0) {
            const qint64 first = rangeText.left(dash).toLongLong(&ok);
            r.rangeStart = ok && first >= 0 ? first : -1;
        }
        if (slash > 0) {
            const qint64 total = rangeText.mid(slash + 1).toLongLong(&ok);
            r.rangeTotal = ok && total >= 0 ? total : -1;
        }
    }
    return bytes;
}

size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    // For a headers-only query the first body data proves that the headers are complete. This test
    // must come before the loop, because receive is null then.
    if (t->headersOnly || (t->options->stop && t->options->stop->load())) {
        t->endedByUs = true;
        return 0; // ends the transfer
    }
    // At least 1, or the loop would never advance. With a block size of 6000, 16384 bytes reach
    // the receiver as 6000, 6000 and 4384.
    const int block = qMax(1, t->options->blockSize);
    for (size_t done = 0; done < bytes;) {
        const qsizetype n = qsizetype(qMin(bytes - done, size_t(block)));
        if (!(*t->receive)(*t->result, data + done, n)) {
            t->endedByUs = true;
            return 0;
        }
        done += size_t(n);
    }
    return bytes;
}

// Curl also calls this while it connects or waits for data, so a stop is noticed when onBody is
// not being called.
int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(user);
    if (t->options->stop && t->options->stop->load()) {
        t->endedByUs = true;
        return 1; // aborts the transfer
    }
    return 0;
}

bool perform(const QString &url, const HttpOptions &options, Transfer &t)
{
    initCurlOnce();
    *t.result = HttpTransfer();
    CURL *curl = curl_easy_init();
    if (!curl) {
        t.result->error = CURLE_FAILED_INIT;
        t.result->errorText = QString::fromLatin1(curl_easy_strerror(CURLE_FAILED_INIT));
        return false;
    }
    const QByteArray u = url.toUtf8();
    // Curl writes into this buffer until the handle is cleaned up, so it must outlive the handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_slist *headers = nullptr;
    // Curl keeps a pointer to this list and does not copy it: it may be freed only after the
    // transfer.
    for (const QByteArray &h : options.headers)
        headers = curl_slist_append(headers, h.constData());
    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    // Without this curl would not call onProgress.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, long(qBound(1024, options.blockSize, 512 * 1024)));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, options.connectTimeoutMs)));
    // A stalled transfer ends after stallTimeoutMs below one byte a second (whole seconds).
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounded up to whole seconds: 1500 ms become 2. The minimum of 1 matters because 0 would
    // switch the stall limit off.
    curl_easy_setopt(curl,
                     CURLOPT_LOW_SPEED_TIME,
                     long(qMax(1, (options.stallTimeoutMs + 999) / 1000)));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Web addresses only, and a redirect never leaves HTTPS for plain HTTP.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl,
                     CURLOPT_REDIR_PROTOCOLS_STR,
                     url.startsWith(u"https:", Qt::CaseInsensitive) ? "https" : "http,https");
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    HttpTransfer &r = *t.result;
    // Ending the body from onBody makes curl report a write error, so this case is decided before
    // rc is looked at.
    if (t.headersOnly && t.endedByUs && r.status != 0)
        return true; // ended on purpose after the headers
    if (rc == CURLE_OK)
        return true;
    r.stopped = t.endedByUs;
    r.error = int(rc);
    r.certificateRefused = rc == CURLE_PEER_FAILED_VERIFICATION;
    QString text = QString::fromLocal8Bit(errorBuffer).trimmed();
    if (text.isEmpty())
        text = QString::fromLatin1(curl_easy_strerror(rc));
    // Line breaks become spaces to keep the message on one line.
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    r.errorText = text.isEmpty() ? QString::number(int(rc)) : text.trimmed();
    return false;
}

// Holds no state: what a transfer needs is local to its call.
class CCurlHttp final : public IHttpLibrary
{
public:
    bool Get(const QString &url, HttpReply *reply, int timeoutMs, qsizetype maxBytes) override
    {
        return get(url, reply, timeoutMs, maxBytes);
    }
    bool QueryHeaders(const QString &url,
                      const HttpOptions &options,
                      HttpTransfer *transfer) override
    {
        Transfer t{transfer, &options, nullptr, true};
        return perform(url, options, t);
    }
    bool Fetch(const QString &url,
               const HttpOptions &options,
               const HttpReceiver &receive,
               HttpTransfer *transfer) override
    {
        Transfer t{transfer, &options, &receive, false};
        return perform(url, options, t);
    }
};

} // namespace

IHttpLibrary *OrvaneHttpLibrary()
{
    static CCurlHttp library;
    return &library;
}
