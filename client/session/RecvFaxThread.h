#pragma once

#include "FaxHeaderMessage.h"
#include "LoginThread.h"
#include "RecvFaxStore.h"
#include "WindowPostFlow.h"
#include "client/store/FaxHeader.h"
#include "client/store/FaxList.h"
#include "common/FileCipher.h"

#include <QString>

#include <mutex>

// Messages of a receive-fax connection to its owner.
constexpr UINT WM_RECV_THREAD_MSG = WM_USER + 301; // wParam an event code, lParam its data
constexpr UINT WM_RECV_PROGRESS = WM_USER + 302;   // percentage, faxes still to come
constexpr UINT WM_RECV_SEARCHING = WM_USER + 303;  // the server's SEARCHING value, 0
// A status report goes out as WM_FAX_HEADER (0, a FAX_HEADER payload in local time).

// Event codes of WM_RECV_THREAD_MSG. Codes 2, 3, 4 and 8 come from the main receive thread only.
enum RecvThreadEvent {
    RECV_EVENT_FAX = 1,          // payload: the FAX_HEADER of the stored fax
    RECV_EVENT_DISCONNECTED = 2, // lParam: 0 plain, 1 new address announced, 2 server upgrade
    RECV_EVENT_LOGGED_IN = 3,
    RECV_EVENT_CONNECTING = 4,
    RECV_EVENT_CID = 6,       // payload: QString "cid@line"
    RECV_EVENT_PHONE_REC = 7, // payload: QString, the notice
    RECV_EVENT_LOGGING_IN = 8,
};

// What one pushed tag message asks of the receive connection: the first of its tags that is
// present and not empty decides.
struct RecvTagMessage
{
    enum Kind { None, NewFax, FaxStatus, CallerId, PhoneRecord, NewAddress, LiveUpdate };
    Kind kind = None;
    int count = 0;     // NEWFAX_AMOUNT
    int checkedId = 0; // CHECKED_ID
    DWORD fileLength = 0;
    DWORD headerSize = 0;
    DWORD bufferSize = 0;
    QString searching; // SEARCHING of an amount of 0
    QString value;     // FAX_STATUS, "cid@line", PHONE_REC or NEW_IP

    static RecvTagMessage Parse(const QString &message);
    // An announcement the connection takes: a whole header and a body of bounded size in
    // blocks of 1024 to 65,536 bytes.
    bool Acceptable() const;
};

// The connection that takes the faxes and status reports the server pushes ("ORVANE_RECV_FAX",
// port 3005 plus the offset). It never ends on a loss: it logs in again after a pause and tells
// the server the last fax it stored, so that the server resumes after it.
//
// A fax is acknowledged (RECV_OK) only when its files are stored whole; a fax that cannot be
// stored is not acknowledged and the connection is closed, so that the new login asks for it
// again.
class CRecvFaxThread : public CLoginThread
{
public:
    CRecvFaxThread();
    ~CRecvFaxThread() override;

    // The main receive thread posts the connection-state events and publishes the logged-in
    // server's address and identifier.
    static void SetMainThread(CRecvFaxThread *thread);
    static CRecvFaxThread *MainThread();

    // The address the thread connects to now: a NEW_IP announcement moves it, and a failed
    // move takes it back. Safe from any thread; the thread itself writes it only through
    // MoveTo once started.
    QString ServerAddress() const;

    BOOL LoadLastRecvId(int *id);
    BOOL SaveLastRecvId(int id);
    BOOL LoadLastPubId(int *id);
    BOOL SaveLastPubId(int id);

protected:
    BOOL InitInstance() override;
    int ExitInstance() override;
    void OnThreadMessage(MSG &msg) override;
    void Quit() override;
    void OnRecv() override;
    void OnLogined() override;

    void OnTimer(UINT_PTR id);
    BOOL PostMainMsg(UINT message, WPARAM wParam, LPARAM lParam);

private:
    // One tag message of phase 0; true when it posted to the window.
    bool OnTagMessage(const QString &message);
    // One read of phase 1; false when nothing was queued or the fax was given up.
    bool ReadFaxData();
    // Phase 2; false while the status header is incomplete.
    bool ReadStatusHeader();
    void CompleteFax();
    // Puts the stored fax's row into the fax list; false when it could not be written.
    bool StoreRow();
    // A fax that cannot be stored: nothing kept, no acknowledgement, the connection closed.
    void GiveUpFax();
    void ResetTransfer();
    void MoveTo(const QString &address);
    void DiscardQueued();
    QString AccountRecvFolder() const;
    QString PublicRecvFolder() const;
    QString ProgramFolder() const;

    int m_bServerUpgrade = 0;
    int m_nCheckedId = 0;
    int m_nBlocksAcked = 0;
    CFileCipher m_cipher;
    int m_nLastPercent = 0;
    int m_nAmount = 0;
    int m_nNewIpTries = 0;
    QString m_strNewIp;
    QString m_strPrevAddr;
    // Guards the writes of m_strServerAddr after the start and the reads of other threads.
    mutable std::mutex m_addrLock;
    UINT_PTR m_nReconnectTimer = 0;
    FaxList m_faxList;
    FAX_HEADER m_header;
    DWORD m_dwReceived = 0;
    int m_nPhase = 0;
    DWORD m_dwBufSize = 0;
    DWORD m_dwFileLen = 0;
    DWORD m_dwHeaderSize = 0;
    bool m_bHeaderDone = false;
    CRecvFaxStore m_store;
    CWindowPostFlow m_flow;
    QByteArray m_status; // the status header as it arrives
};
