#pragma once

#include "SendCmdThread.h"
#include "platform/messages/WinThread.h"

#include <QStringList>

#include <atomic>

// Refreshes "UserList.ini" in the program folder, the address book's cache of the server's
// accounts: GET_USER_LIST, then GET_USER_INFO for each account in turn over one embedded
// command connection, one section "USER%04d" (NAME, EXT) per account that answered, numbered
// from 1 without gaps. The new list is written beside the old one and replaces it only when
// the run was not cut short by a lost connection, so a failed refresh keeps the old cache.
// Its creator starts it (Start) and deletes it; deleting it stops a run in progress within a
// bound: the loop stops before the next account and keeps the old cache.
class CGetUserListThread : public CWinThread
{
public:
    explicit CGetUserListThread(const CSessionTimings &timings = CSessionTimings());
    ~CGetUserListThread() override;

    BOOL Start();

    // Nonzero: the per-account loop stops before the next account (the file keeps what was
    // written). Set from the user-interface thread.
    std::atomic<int> m_bAbort{0};
    CSendCmdThread m_cmdThread;
    // Set when a run has ended (list written, refused, or the connection gave up).
    EventHandle m_hFinished;

protected:
    BOOL InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(MSG &msg) override;
    void WakeThread() override;

private:
    void OnUserListReady(WPARAM version, const QStringList *list);
};
