#pragma once

#include "LoopbackListener.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

// A loopback HTTP server for one test: answers every request with the status and body set
// last, and remembers the request line it saw.
class HttpFixture
{
public:
    HttpFixture();
    ~HttpFixture();

    int port() const { return m_listener.port(); }
    // "127.0.0.1:PORT"
    QString hostAndPort() const;
    void setReply(int status, const QByteArray &body);
    QString lastRequestLine();

private:
    void serve();

    LoopbackListener m_listener;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    int m_status = 200;
    QByteArray m_body;
    QString m_request;
    std::thread m_thread;
};
