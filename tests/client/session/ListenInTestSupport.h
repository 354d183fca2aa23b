#pragma once

// A voice service under the test's control (greeting, verdict, hang-up) and the UDP sender of
// the line's audio, for the listen-in tests. The session runs on the test's thread through Qt
// events, so every wait here runs the events meanwhile.

#include <QByteArray>
#include <QString>

class FakeVoiceServer
{
public:
    FakeVoiceServer();
    ~FakeVoiceServer();
    FakeVoiceServer(const FakeVoiceServer &) = delete;
    FakeVoiceServer &operator=(const FakeVoiceServer &) = delete;

    int port() const { return m_port; }
    // The server address that makes a client dial this port on the voice service (3003).
    QString address() const;
    // Takes the next connection, running events while waiting.
    bool accept(int timeoutMs = 10000);
    void send(const QString &text);
    // The next framed message, running events while waiting.
    bool receive(QString *text, int timeoutMs = 10000);
    void hangUp();

private:
    int m_listen = -1;
    int m_peer = -1;
    int m_port = 0;
    QByteArray m_buffer;
};

// Sends datagrams to a local UDP port.
class VoiceSender
{
public:
    VoiceSender();
    ~VoiceSender();
    bool send(int port, const QByteArray &bytes);

private:
    int m_fd = -1;
};

// Two UDP ports side by side that the caller holds (taken), the first returned; 0 on failure.
int TakeTwoUdpPorts(int fds[2]);
