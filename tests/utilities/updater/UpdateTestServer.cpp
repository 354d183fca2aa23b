/*
 * Plays an update server over a real socket, on a thread of its own. The constructor binds,
 * listens and starts the thread; serve() takes a connection and answer() reads the request head,
 * picks the reply set for its path and sends it with the faults ordered. Replies, hit counts and
 * the request log are shared with the test's thread under m_lock, while m_stop tells the waiting
 * and sending loops to end. A reply has to be set before the client asks for it, or the client
 * gets 404.
 */
#include "tests/utilities/updater/UpdateTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

UpdateTestServer::UpdateTestServer(uint32_t address, int port)
{
    // Close-on-exec keeps the socket out of programs that the test process starts.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets a fixed port be bound again while old connections to it are still winding down.
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(uint16_t(port));
    // A failure is kept in m_listening instead of being thrown, so a caller that asks for a fixed
    // port can check it.
    m_listening = ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
                  && ::listen(m_fd, 16) == 0;
    // With port 0 the system picks a free port at bind, so the real number has to be read back
    // afterwards.
    socklen_t len = sizeof a;
    ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    m_host = text;
    // Started last, because the thread reads m_fd without a lock.
    m_thread = std::thread(&UpdateTestServer::serve, this);
}

UpdateTestServer::~UpdateTestServer()
{
    // The order matters: the flag first, then the shutdown that wakes a waiting thread, then the
    // join. The descriptor is closed after that, so the thread cannot use a number that has been
    // given out again.
    m_stop = true;
    ::shutdown(m_fd, SHUT_RDWR);
    m_thread.join();
    ::close(m_fd);
}

QByteArray UpdateTestServer::url(const QByteArray &path) const
{
    return "http://" + m_host + ":" + QByteArray::number(m_port) + path;
}

void UpdateTestServer::set(const QByteArray &path, const Reply &reply)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_replies[path] = reply;
    // A new reply counts its requests from the start, which cutOnRequest and listedLength rely on.
    m_hits[path] = 0;
}

QList<QByteArray> UpdateTestServer::requests()
{
    // The caller gets a copy and can walk it while the server appends.
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

QList<QByteArray> UpdateTestServer::requestsFor(const QByteArray &path)
{
    QList<QByteArray> out;
    for (const QByteArray &r : requests()) {
        // The space after the path keeps "/a" from matching "/ab". A query counts as part of the
        // path here, unlike in set().
        if (r.startsWith("GET " + path + " "))
            out.append(r);
    }
    return out;
}

void UpdateTestServer::serve()
{
    // One connection at a time: the updater makes one request after the other.
    while (!m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        // The 100 ms limit lets the loop look at m_stop even when nobody connects.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int c = ::accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return;
        answer(c);
        ::close(c);
    }
}

void UpdateTestServer::answer(int c)
{
    QByteArray head;
    char buf[2048];
    // A head may arrive in pieces, so reading goes on to the blank line. A client that is silent
    // for 2 seconds or closes gets no answer.
    while (!head.contains("\r\n\r\n") && !m_stop) {
        pollfd p{c, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return;
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        head.append(buf, n);
    }
    head = head.left(head.indexOf("\r\n\r\n"));
    // The second word of "GET /a.exe HTTP/1.1"; value() gives an empty path when there is none,
    // which ends in a 404.
    QByteArray path = head.split(' ').value(1);
    if (path.contains('?'))
        path.truncate(path.indexOf('?')); // replies are set per path, whatever the query
    Reply reply;
    bool known = false;
    int hit = 0;
    {
        // The reply is copied under the lock and sent without it, so a slow body does not block
        // set() or requests().
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.append(head);
        known = m_replies.contains(path);
        if (known) {
            reply = m_replies[path];
            // With cutOnRequest 2 the first request is hit 1 and its copy loses the cut; the
            // second is cut, and the stored reply is cleared for the third.
            hit = ++m_hits[path];
            if (hit == reply.cutOnRequest)
                m_replies[path].cutAfter = -1; // the cut happens once
            else
                reply.cutAfter = -1;
        }
    }
    if (!known)
        reply = Reply{404, "not here"};
    if (reply.neverAnswer) {
        // The connection stays open meanwhile, so the client meets a timeout and not a closed
        // socket.
        while (!m_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return;
    }

    QByteArray body = reply.body;
    int status = reply.status;
    QByteArray extra;
    qsizetype from = -1;
    for (const QByteArray &line : head.split('\n')) {
        const QByteArray l = line.trimmed().toLower();
        if (l.startsWith("range:")) {
            // For "bytes=1000-" the dash is at index 10, so the 4 characters from index 6 give
            // 1000. An end after the dash is ignored.
            QByteArray rangeText = l.mid(6).trimmed();
            if (rangeText.startsWith("bytes="))
                from = rangeText.mid(6, rangeText.indexOf('-') - 6).toLongLong();
        }
    }
    if (from >= 0 && reply.rangeRefusal) {
        status = reply.rangeRefusal;
        body = "refused";
    } else if (from >= 0 && status == 200 && !reply.ignoreRange && from < body.size()) {
        status = 206;
        // Built while body is still whole: 300 bytes asked from 100 give "bytes 100-299/300", and
        // 200 bytes are sent.
        extra = "Content-Range: bytes " + QByteArray::number(from) + "-"
                + QByteArray::number(body.size() - 1) + "/" + QByteArray::number(body.size())
                + "\r\n";
        body = body.mid(from);
    }
    if (reply.listedLength >= 0 && hit == 1)
        body = QByteArray(reply.listedLength, 'z');
    QByteArray out = "HTTP/1.0 " + QByteArray::number(status) + " X\r\n" + extra;
    if (reply.listedLength >= 0 && hit == 1)
        out += "Content-Length: " + QByteArray::number(reply.listedLength) + "\r\n";
    else if (reply.listedLength >= 0 && reply.claimedLength >= 0)
        out += "Content-Length: " + QByteArray::number(reply.claimedLength) + "\r\n";
    else if (reply.withLength && !(reply.listedLength >= 0 && reply.endless))
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    ::send(c, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
    // Cut after the header is made: a body of 1000 with cutAfter 400 still announces 1000, which
    // is how the client can notice the loss.
    if (reply.cutAfter >= 0)
        body = body.left(reply.cutAfter);
    if (reply.listedLength >= 0 && hit > 1 && (reply.endless || reply.claimedLength >= 0)) {
        // As much as the client takes, until it closes or the server ends.
        const QByteArray block(64 * 1024, 'z');
        while (!m_stop) {
            // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE could
            // end the test process.
            if (::send(c, block.constData(), size_t(block.size()), MSG_NOSIGNAL) < 0)
                return;
        }
        return;
    }
    // Small blocks give delayPerBlockMs its grip and let m_stop end a long body early.
    for (qsizetype at = 0; at < body.size() && !m_stop; at += 1024) {
        const QByteArray block = body.mid(at, 1024);
        if (::send(c, block.constData(), size_t(block.size()), MSG_NOSIGNAL) < 0)
            return;
        if (reply.delayPerBlockMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayPerBlockMs));
    }
    ::shutdown(c, SHUT_WR);
}
