#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// A small HTTP/1.0 server on 127.0.0.1 for the updater's tests: canned replies per path,
// "Range: bytes=N-" answered with 206, and faults to order: no Content-Length, a body cut
// after some bytes (once), a range ignored, a slow body, a server that never answers.
class UpdateTestServer
{
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        bool withLength = true;
        bool ignoreRange = false;
        int rangeRefusal = 0;     // the status that answers a range request (416), when set
        qsizetype cutAfter = -1;  // close after this many body bytes, once:
        int cutOnRequest = 1;     // on this request to the path (1: the next one)
        int delayPerBlockMs = 0;  // pause between 1 KiB blocks of the body
        bool neverAnswer = false; // read the request, then keep silent until the server ends
        // A lying server: the first request to the path (the size query) gets this
        // Content-Length; the later ones get the body without end (endless, no length) or with
        // the length claimed.
        qint64 listedLength = -1;
        bool endless = false;
        qint64 claimedLength = -1;
    };

    // On 127.0.0.1 and a free port unless told otherwise.
    explicit UpdateTestServer(uint32_t address = 0x7F000001, int port = 0);
    ~UpdateTestServer();
    UpdateTestServer(const UpdateTestServer &) = delete;
    UpdateTestServer &operator=(const UpdateTestServer &) = delete;

    int port() const { return m_port; }
    // False when the address and port could not be had.
    bool listening() const { return m_listening; }
    // "http://ADDRESS:PORT" + path
    QByteArray url(const QByteArray &path) const;
    // The reply for a path (its query ignored); unknown paths get 404.
    void set(const QByteArray &path, const Reply &reply);
    // Every request head seen, in order.
    QList<QByteArray> requests();
    // The request heads for one path.
    QList<QByteArray> requestsFor(const QByteArray &path);

private:
    void serve();
    void answer(int fd);

    int m_fd = -1;
    int m_port = 0;
    bool m_listening = false;
    QByteArray m_host;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    QHash<QByteArray, Reply> m_replies;
    QHash<QByteArray, int> m_hits; // requests since the reply was set
    QList<QByteArray> m_requests;
    std::thread m_thread;
};
