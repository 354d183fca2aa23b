#pragma once

#include "platform/base/WinTypes.h"

#include <QString>
#include <QStringList>

// The connections and the address book that the client runs for the logged-in account: the
// account-list fetcher, the receive thread of the server logged in to and one for every
// further server of the account. Stopping them is bounded: a thread that does not end in time
// is logged and left to the process's exit, never killed.
class IClientSession
{
public:
    virtual ~IClientSession() = default;

    virtual void OpenAddressBook(const QString &path) = 0;
    virtual void CloseAddressBook() = 0;

    virtual void StartFetcher() = 0;
    virtual void CreateRecvThreads(const QString &user,
                                   const QString &password,
                                   const QString &server,
                                   const QStringList &furtherServers,
                                   HWND owner)
        = 0;
    virtual void StartRecvThreads() = 0;

    // The fetcher: abort, quit, join.
    virtual void StopFetcher() = 0;
    // The main receive thread; one never started (offline) is only deleted.
    virtual void StopMainRecv(bool offline) = 0;
    // The further receive threads: all told to quit first, then each joined with 1000 ms.
    virtual void StopFurtherRecv(bool offline) = 0;

    // The further servers whose receive connection is not logged in, in binding order.
    virtual QStringList DisconnectedBoundServers() const { return {}; }
};

#include <list>
#include <memory>
#include <mutex>

class CContactList;
class CGetUserListThread;
class CRecvFaxThread;

// The session of the running client, with the connection threads of client/session and the
// address-book list of the Contacts library.
class CClientSession : public IClientSession
{
public:
    // The bound of the main threads' stop, and of each further receive thread's.
    static constexpr DWORD kMainStopMs = 15000;
    static constexpr DWORD kFurtherStopMs = 1000;

    CClientSession();
    ~CClientSession() override;

    void OpenAddressBook(const QString &path) override;
    void CloseAddressBook() override;
    void StartFetcher() override;
    void CreateRecvThreads(const QString &user,
                           const QString &password,
                           const QString &server,
                           const QStringList &furtherServers,
                           HWND owner) override;
    void StartRecvThreads() override;
    void StopFetcher() override;
    void StopMainRecv(bool offline) override;
    void StopFurtherRecv(bool offline) override;
    QStringList DisconnectedBoundServers() const override;
    // Calls read(list) with the address book (null when none is open) held still: any thread
    // (the receive connections file their exports by its names).
    template<class Read>
    auto ReadContacts(Read read) const
    {
        std::lock_guard guard(m_contactsLock);
        return read(static_cast<const CContactList *>(m_contacts.get()));
    }
    // The address book was changed (its dialog closed): it is read again from its file.
    void ReloadAddressBook();

    // The further receive connections as the server binding dialog changes them (user-interface
    // thread only): their states, one more for a new binding (the logged-in account, the
    // owner of the others, started), one taken out and stopped within boundMs.
    struct RecvState
    {
        QString address;
        int state = 0;
        DWORD serverId = 0;
    };
    QList<RecvState> FurtherRecvStates() const;
    void AddFurtherRecv(const QString &address);
    bool StopFurtherRecv(const QString &address, DWORD boundMs);

private:
    // Guards m_contacts against a lookup from a receive connection while the user-interface
    // thread opens, reloads or closes it.
    mutable std::mutex m_contactsLock;
    QString m_contactsPath;
    std::unique_ptr<CContactList> m_contacts;
    CGetUserListThread *m_fetcher = nullptr;
    CRecvFaxThread *m_mainRecv = nullptr;
    std::list<CRecvFaxThread *> m_furtherRecv;
    HWND m_recvOwner = 0;
};
