/*
 * Runs the search for all servers on a worker thread. The thread creates and binds the sockets,
 * probes, and then loops: each parsed answer goes into its own list and from there to the found
 * handler, and quiet or unchanging spells lead to a new probe. The owner's side shares the socket
 * numbers, the owner window and the handler with it under one mutex, and ends the loop through the
 * stop flag. An object serves a single search, since neither the started nor the stop flag is ever
 * reset.
 */
#include "FindSvrThread.h"

#include "DiscoveryReply.h"
#include "DiscoverySocket.h"
#include "platform/kernel/Clock.h"
#include "platform/net/WsaError.h"
#include "platform/text/WFormat.h"
#include "platform/ui/Captions.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace {
// The firewall notice is said once in the program's life, not at every search.
std::atomic<bool> g_firewallNoticeShown{false};
} // namespace

CFindSvrThread::CFindSvrThread(DiscoverySettings settings)
    : m_settings(std::move(settings))
{}

CFindSvrThread::~CFindSvrThread()
{
    // The order matters: joining without the stop flag set would wait on a loop that has no other
    // regular end.
    Stop();
    Join();
}

void CFindSvrThread::SetOwner(HWND owner)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_owner = owner;
    m_hasOwner = true;
}

void CFindSvrThread::Detach()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_hasOwner = false;
    m_owner = 0;
    m_found = nullptr;
}

void CFindSvrThread::SetFoundHandler(FoundHandler handler)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_found = std::move(handler);
}

BOOL CFindSvrThread::CreateThread()
{
    if (m_started)
        return FALSE;
    m_started = true;
    m_thread = std::thread(&CFindSvrThread::InitInstance, this);
    return TRUE;
}

BOOL CFindSvrThread::Stop()
{
    // Setting the flag under the lock closes the gap to socket creation in InitInstance: either
    // the thread sees the flag and creates nothing, or the numbers are already stored here to be
    // shut down.
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop = true;
    // shutdown, not close: the search thread may be inside a receive on this very number.
    if (m_receiver >= 0)
        ::shutdown(m_receiver, SHUT_RDWR);
    if (m_sender >= 0)
        ::shutdown(m_sender, SHUT_RDWR);
    return TRUE;
}

void CFindSvrThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

int CFindSvrThread::AddFoundServer(const QString &name, const QString &address, const QString &id)
{
    // A reply whose name is still empty after parsing is neither listed nor handed on.
    if (name.isEmpty() || address.isEmpty() || id.isEmpty())
        return 0;
    const int result = m_list.AddFoundServer(name, address, id, GetTickCount());
    // The handler is copied under the lock and called outside it, so it may itself call Detach or
    // SetFoundHandler without blocking on the same mutex.
    FoundHandler found;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        found = m_found;
    }
    if (found)
        found(m_list.At(m_list.Find(id)));
    return result;
}

void CFindSvrThread::ShowBox(UINT textId, UINT flags, int errorCode)
{
    HWND owner = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_hasOwner)
            return;
        owner = m_owner;
    }
    // exchange returns the old value, so only the first caller gets past. The owner check comes
    // earlier, so a search without an owner does not use up the notice.
    if (textId == 61450 && g_firewallNoticeShown.exchange(true))
        return;
    QString text = LoadString(textId);
    if (textId == 61453)
        text = wformat(text, errorCode);
    // A notice is a message, not an error.
    const bool notice = (flags & 0xF0) == MB_ICONINFORMATION;
    MessageBox(owner, text, notice ? MessageCaption() : QString(), flags);
}

void CFindSvrThread::SendProbe()
{
    // Counts attempts: a failed send is not reported, and the search simply probes again after the
    // next quiet spell.
    ++m_probes;
    SendDiscoveryProbe(m_settings, m_sender, DiscoveryProbe());
}

void CFindSvrThread::InitInstance()
{
    int receiver = -1;
    int sender = -1;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stop || CreateDiscoverySockets(&receiver, &sender) != 0)
            return;
        m_receiver = receiver;
        m_sender = sender;
    }
    // The numbers become -1 under the same lock as the close, so a later Stop cannot shut down a
    // descriptor that has since been given to something else.
    auto closeBoth = [&] {
        std::lock_guard<std::mutex> guard(m_lock);
        ::close(m_receiver);
        ::close(m_sender);
        m_receiver = m_sender = -1;
    };

    ShowBox(61450, MB_OK | MB_ICONINFORMATION);
    const int bindError = BindDiscoveryReceiver(m_settings, receiver);
    if (bindError != 0) {
        if (bindError == WSAEADDRINUSE)
            ShowBox(61451, MB_OK | MB_ICONERROR);
        else if (bindError == WSAEADDRNOTAVAIL)
            ShowBox(61452, MB_OK | MB_ICONERROR);
        else
            ShowBox(61453, MB_OK | MB_ICONERROR, bindError);
        closeBoth();
        return;
    }

    SendProbe();
    DWORD since = GetTickCount();
    DiscoveryDatagram datagram;
    while (!m_stop) {
        const DiscoveryReceive r
            = ReceiveDiscoveryDatagram(receiver, m_settings.receiveTimeoutMs, &datagram);
        if (r == DR_ERROR)
            break;
        // After a shutdown the loop condition ends the search; an empty datagram from the LAN
        // merely leads to the next receive and leaves the quiet time running.
        if (r == DR_EMPTY || m_stop)
            continue;
        if (r == DR_TIMEOUT) {
            SendProbe();
            since = GetTickCount();
            continue;
        }
        DiscoveryReply reply;
        int changed = 0;
        if (datagram.size == datagram.bytes.size()
            && ParseDiscoveryReply(datagram.bytes.constData(), datagram.size, &reply))
            changed = AddFoundServer(reply.name, datagram.from, reply.id);
        // A LAN that keeps repeating itself (or sending noise) never lets the receive time
        // out, so quiet is measured from the last change as well.
        const DWORD now = GetTickCount();
        if (changed) {
            // With 5000 ms and the last change at tick 10000, a repeated answer at 14000 does
            // nothing, while one at 15200 sends a probe and restarts the count from there.
            since = now;
        } else if (now - since > DWORD(m_settings.idleReprobeMs)) {
            SendProbe();
            since = now;
        }
    }
    closeBoth();
}
