#include "ClientSession.h"

#include "client/core/ClientContext.h"
#include "client/session/GetUserListThread.h"
#include "client/session/RecvFaxThread.h"
#include "contacts/ContactList.h"
#include "platform/messages/Messages.h"

#include <utility>

CClientSession::CClientSession() = default;

CClientSession::~CClientSession()
{
    StopFetcher();
    StopMainRecv(false);
    StopFurtherRecv(false);
    CloseAddressBook();
}

void CClientSession::OpenAddressBook(const QString &path)
{
    // Read before the lock: a lookup meanwhile gets the list as it was.
    auto contacts = std::make_unique<CContactList>();
    if (contacts->Init(path))
        contacts->GetList();
    std::unique_ptr<CContactList> old;
    {
        std::lock_guard guard(m_contactsLock);
        m_contactsPath = path;
        old = std::exchange(m_contacts, std::move(contacts));
    }
    if (old)
        old->DeInit();
}

void CClientSession::CloseAddressBook()
{
    std::unique_ptr<CContactList> old;
    {
        std::lock_guard guard(m_contactsLock);
        old = std::move(m_contacts);
    }
    if (old)
        old->DeInit();
}

void CClientSession::ReloadAddressBook()
{
    QString path;
    {
        std::lock_guard guard(m_contactsLock);
        if (!m_contacts)
            return;
        path = m_contactsPath;
    }
    OpenAddressBook(path);
}

void CClientSession::StartFetcher()
{
    if (m_fetcher)
        return;
    m_fetcher = new CGetUserListThread();
    // This session deletes its threads: one that ends by itself must not take its object along.
    m_fetcher->m_bAutoDelete = FALSE;
    m_fetcher->Start();
}

static CRecvFaxThread *MakeRecvThread(const QString &user,
                                      const QString &password,
                                      const QString &server,
                                      HWND owner)
{
    auto *thread = new CRecvFaxThread();
    thread->m_bAutoDelete = FALSE;
    thread->m_strUserName = user;
    thread->m_strPassword = password;
    thread->m_strServerAddr = server;
    // Reports go to the window only: nothing reads the GUI thread's own queue.
    thread->m_hOwnerWnd = owner;
    return thread;
}

void CClientSession::CreateRecvThreads(const QString &user,
                                       const QString &password,
                                       const QString &server,
                                       const QStringList &furtherServers,
                                       HWND owner)
{
    if (m_mainRecv)
        return;
    m_recvOwner = owner;
    m_mainRecv = MakeRecvThread(user, password, server, owner);
    CRecvFaxThread::SetMainThread(m_mainRecv);
    for (const QString &address : furtherServers)
        m_furtherRecv.push_back(MakeRecvThread(user, password, address, owner));
}

void CClientSession::StartRecvThreads()
{
    if (m_mainRecv)
        m_mainRecv->Start();
    for (CRecvFaxThread *thread : m_furtherRecv)
        thread->Start();
}

void CClientSession::StopFetcher()
{
    if (!m_fetcher)
        return;
    m_fetcher->m_bAbort = 1;
    CWinThread::StopAndDelete(m_fetcher, kMainStopMs);
    m_fetcher = nullptr;
}

void CClientSession::StopMainRecv(bool /*offline*/)
{
    if (!m_mainRecv)
        return;
    CRecvFaxThread::SetMainThread(nullptr);
    // A thread never started stops at once; a running one is woken (its socket shut down).
    CWinThread::StopAndDelete(m_mainRecv, kMainStopMs);
    m_mainRecv = nullptr;
}

void CClientSession::StopFurtherRecv(bool /*offline*/)
{
    // Every thread is told first, so that they wind down side by side; then each gets its
    // bound in turn.
    for (CRecvFaxThread *thread : m_furtherRecv)
        PostThreadMessage(thread->m_nThreadID, WM_QUIT, 0, 0);
    while (!m_furtherRecv.empty()) {
        CWinThread::StopAndDelete(m_furtherRecv.front(), kFurtherStopMs);
        m_furtherRecv.pop_front();
    }
}

QStringList CClientSession::DisconnectedBoundServers() const
{
    // State 2 is a receive connection that is logged in.
    QStringList down;
    for (const CRecvFaxThread *thread : m_furtherRecv) {
        if (thread->GetState() != 2)
            down << thread->ServerAddress();
    }
    return down;
}

QList<CClientSession::RecvState> CClientSession::FurtherRecvStates() const
{
    QList<RecvState> states;
    for (const CRecvFaxThread *thread : m_furtherRecv)
        states.append({thread->ServerAddress(), thread->GetState(), thread->m_dwServerId.load()});
    return states;
}

void CClientSession::AddFurtherRecv(const QString &address)
{
    const ClientContext &context = ClientContext::Instance();
    CRecvFaxThread *thread
        = MakeRecvThread(context.CurrentUserName(), context.CurrentPassword(), address, m_recvOwner);
    m_furtherRecv.push_back(thread);
    thread->Start();
}

bool CClientSession::StopFurtherRecv(const QString &address, DWORD boundMs)
{
    for (auto it = m_furtherRecv.begin(); it != m_furtherRecv.end(); ++it) {
        if ((*it)->ServerAddress() == address) {
            CRecvFaxThread *thread = *it;
            m_furtherRecv.erase(it);
            // Quit and a shut socket end it; past the bound it is left to end by itself.
            CWinThread::StopAndDelete(thread, boundMs);
            return true;
        }
    }
    return false;
}
