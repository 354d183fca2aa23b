#pragma once

#include "FaxSimConfig.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

// One accepted connection as the server sees it: its framing (UTF-16LE text and one UTF-16
// NUL), raw phases, keep-alives and the log. Service handlers run on it after the login.
class FaxSimSession
{
public:
    using Logger = std::function<void(const char *direction, const QString &text)>;

    FaxSimSession(int fd,
                  const FaxSimConfig &config,
                  const std::atomic<bool> &stopping,
                  QString service,
                  Logger logger);

    const FaxSimConfig &config() const { return m_config; }
    const QString &service() const { return m_service; }
    // The account that logged in on this connection (empty before the login).
    const FaxSimAccount &account() const { return m_account; }
    void setAccount(const FaxSimAccount &account) { m_account = account; }
    // The LOGIN request that the account logged in with.
    const QString &loginMessage() const { return m_loginMessage; }
    void setLoginMessage(const QString &message) { m_loginMessage = message; }
    bool stopping() const { return m_stopping; }

    // Sends one framed message; false when the connection is gone.
    bool send(const QString &text);
    bool sendRaw(const QByteArray &bytes);
    // The next message that is not a keep-alive; false when the connection ended. While it
    // waits it sends "<PING>" at the configured period when pingWhileWaiting.
    bool nextMessage(QString *text, bool pingWhileWaiting = true);
    // Waits for the next message up to timeoutMs: 1 a message, 0 time-out, -1 connection ended.
    int nextMessageWithin(QString *text, int timeoutMs);
    // Exactly count raw bytes; false when the connection ended first. Logged unless the
    // caller logs the transfer itself.
    bool recvRaw(qsizetype count, QByteArray *bytes, bool logIt = true);
    // Exactly count raw bytes into dest, unlogged: what is buffered first, then straight from
    // the socket (a paced upload's blocks, one receive each as a plain server takes them).
    bool recvInto(char *dest, qsizetype count);
    // Waits for the one-letter message "R" that paces raw transfers.
    bool waitForR();
    // Ends the connection (both directions); later sends and reads fail.
    void shutdown();
    void log(const char *direction, const QString &text) { m_logger(direction, text); }

    // The value of <tag>...</tag>, tag names compared without case; empty when absent.
    static QString tagValue(const QString &message, const QString &tag);
    static QByteArray frame(const QString &text);

private:
    int fill(int timeoutMs);
    bool takeMessage(QString *text);
    static qint64 now();

    int m_fd;
    const FaxSimConfig &m_config;
    const std::atomic<bool> &m_stopping;
    QString m_service;
    Logger m_logger;
    FaxSimAccount m_account;
    QString m_loginMessage;
    QByteArray m_buffer;
    bool m_receiveBounded = false; // SO_RCVTIMEO set for recvInto
    qint64 m_lastSend;
};

// What a service does after the login when no script is given for it. Each service that the
// simulator serves adds its function to the table in FaxSimHandlers.cpp.
using FaxSimHandler = void (*)(FaxSimSession &session);
FaxSimHandler FindFaxSimHandler(const QString &service);
