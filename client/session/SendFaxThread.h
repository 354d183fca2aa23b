#pragma once

#include "FaxHeaderMessage.h"
#include "LoginThread.h"

#include "client/store/FaxHeader.h"
#include "platform/crypto/Rc4.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class CFaxRecord;

// WM_FAX_HEADER (FaxHeaderMessage.h) from this thread: a copy of a fax's 1024-byte header
// for the owner (lParam, a FAX_HEADER payload, dates in local time), or lParam 0 when the
// connection thread that reported it ends. wParam 0.

// Uploads one outgoing fax on a connection of its own (service "ORVANE_SEND_FAX", port 3002
// plus the port offset): after the login it announces the upload with SENDFAX, then streams the
// header (dates in UTC) and the fax file in blocks of at most 1200 bytes, one block for each
// "R" of the server (each block decrypted while the server takes the one before), and reports every change of the fax's state to its owner as
// WM_FAX_HEADER. One thread serves one fax and ends when the server has accepted or refused it.
//
// Wire:
//   >> <ACTION>SENDFAX</ACTION><FILELEN>n+1024</FILELEN><HEADERSIZE>1024</HEADERSIZE>
//      <BUFSIZE>1200</BUFSIZE>      (a task-group member: FILELEN 1024 and <TASK_GROUP>g</TASK_GROUP>
//                                    after FILELEN; the header travels alone)
//   << R            >> next block (raw), as many times as needed
//   << <FEEDBACK>RECV_OK</FEEDBACK><TASKID>t</TASKID>[<INTER_FORWARD>x</INTER_FORWARD>]
//   or << <ERROR>text</ERROR>
// A server that takes every block and then says nothing is waited for uploadVerdictMs.
class CSendFaxThread : public CLoginThread
{
public:
    static constexpr UINT IDS_UPLOAD_UNCONFIRMED = 102301;

    CSendFaxThread();
    ~CSendFaxThread() override;

    // Called by the creator before the start: the record takes the connection's server
    // identifier and becomes the header, its dates shifted to UTC.
    void SetFaxRecord(CFaxRecord &record);
    // Starts the upload once logged in (before that it starts the login).
    void StartSendFax();

    static constexpr int kBlockSize = 1200;

    // The upload's progress: 0 not started, 1 under way, 2 refused (or the fax file unusable),
    // 3 accepted; and the server's TASKID. For the creator once the thread has ended.
    int GetSendStep() const { return m_nSendStep; }
    QString GetTaskId() const { return m_strTaskId; }

protected:
    int ExitInstance() override;
    void OnThreadMessage(MSG &msg) override;
    void OnRecv() override;
    void OnLogined() override;

    // One whole message of the server during the upload.
    void OnServerMessage(const QString &message);

    int m_nSendStep = 0;
    FAX_HEADER m_faxHeader;
    // What goes to the server: room for the header, then the fax file as stored, but for its
    // first bytes (decrypted to see that it is a fax image). Handed to the socket as it is, so
    // the file is never copied, with m_fileCipher to decrypt the rest block by block.
    QByteArray m_pFileBuf;
    qint64 m_nEncryptedFrom = 0;
    std::optional<Rc4> m_fileCipher;
    QString m_strTaskId;
    DWORD m_dwTotalLen = 0;
    DWORD m_dwSendedLen = 0;

private:
    // Reads the fax file into m_pFileBuf after the header's room and decrypts its first bytes.
    // False (with the reason logged) when it is missing, cannot be read whole, or does not
    // begin like a fax image once decrypted.
    bool LoadFaxFile(DWORD *size);
    void SendNextBlock();
    void StartUpload();
    // The upload failed before or while it ran: ISSUE "Fax task upload failed", STATUS 3.
    void ReportUploadFailed();
    // Every byte went out and no verdict came (the time ran out, or the connection went):
    // the server may hold the fax or not. ISSUE "The server did not confirm the fax", STATUS
    // 1, so that nobody uploads it again by itself.
    void ReportUnconfirmed();
    void PostHeader();
    void SetStatus(int status);
    // The stall check of an upload under way: a timer that looks for progress.
    void ArmStallCheck();
    void CheckStall();
    void StopStallCheck();

    UINT_PTR m_nStallTimer = 0;
    qint64 m_nStallSent = -1; // bytes sent at the last progress
    DWORD m_dwStallSince = 0; // tick of the last progress
};
