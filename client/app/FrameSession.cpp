#include "FrameSession.h"

#include "client/core/ClientContext.h"
#include "client/session/LoginThread.h"
#include "platform/messages/Messages.h"

CFrameSession::CFrameSession(std::function<QStringList()> boundServers)
    : m_boundServers(std::move(boundServers))
{
    // Created unsignalled and held while the frame lives; nobody in the client waits on it.
    m_newFax.Create(QString::fromLatin1(NewFaxEventName));
}

bool CFrameSession::IsConnected() const
{
    return ClientContext::Instance().Connected();
}

void CFrameSession::SetConnected(bool connected)
{
    ClientContext::Instance().SetConnected(connected);
    if (m_onConnected)
        m_onConnected(connected);
}

QString CFrameSession::ServerAddress() const
{
    return ClientContext::Instance().CurrentServerAddress();
}

QString CFrameSession::ResolvedServerAddress() const
{
    return CLoginThread::CachedServerAddress();
}

QStringList CFrameSession::DisconnectedBoundServers() const
{
    return m_boundServers ? m_boundServers() : QStringList();
}

void CFrameSession::AnnounceNewFax()
{
    m_newFax.Set();
}

QDateTime CFrameSession::Now() const
{
    return QDateTime::currentDateTime();
}

BOOL CFrameSession::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostMessage(window, message, wParam, lParam);
}
