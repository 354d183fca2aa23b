#pragma once

// A TCP listener on 127.0.0.1 at a free port, for tests that need a peer.
class LoopbackListener
{
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    int port() const { return m_port; }
    // Accepts the next connection (blocking); the listener closes it when it goes.
    int accept();
    // Closes the accepted connection, as a peer that hangs up.
    void closePeer();
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    int m_peer = -1;
    int m_port = 0;
};
