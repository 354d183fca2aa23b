#pragma once

#include "FaxCommandBase.h"

#include "client/store/FaxHeader.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

// Received faxes kept in step with the server and the user: the inbox side of the fax headers
// (a fax deleted or changed on the server), Delete with its server request, Restore from the
// recycle bins, Reply, and the marks that the viewer's reply and print notices leave.
//
// Runs on the thread of the user interface; Delete waits for the server (bounded) per fax.
class CReceivedFaxCommands : public CFaxCommandBase
{
public:
    explicit CReceivedFaxCommands(const FaxCommandServices &services)
        : CFaxCommandBase(services)
    {}

    // A fax header that names no outbox record: the public inbox's or the inbox's record it
    // names is moved to its recycle bin (deletion flag) or takes the header's STATUS and REMARK;
    // STATUS 13 and 15 are broadcast to the viewers. False when it names no inbox record.
    bool OnFaxHeader(const FAX_HEADER *header);

    void OnDelete();
    void OnUndelete();
    // Opens the fax open in the pane in the viewer as a reply; the viewer reports the reply
    // once the client took it.
    void OnReply();
    // The viewer's reply was handed over (print false) or printed a fax: its mark, STATUS 13 or 15, the
    // record stored and the state reported. Broadcasts nothing.
    void RefreshList(int taskId, uint32_t serverId, bool print);

    // Where a restored fax goes, by SENDER, RECEIVER and STATUS (a list-control id; 0: none).
    static int RestoreDestination(const CFaxRecord &record, const QString &userName);
    // Whether a DELETE_FAX result word says the server no longer has the fax.
    static bool DeleteDone(intptr_t code);

private:
    // The server's delete of one fax: true when it is done or needs no request.
    bool DeleteOnServer(const CFaxRecord &record, bool offline);
    // Appends "<user> <text> " to REMARK.
    void Mark(CFaxRecord *record, UINT textId) const;
    // Marks the record (owned by `from`) deleted and moves it into its recycle bin; false when
    // the table refused and it stays.
    bool MoveToRecycleBin(int from, CFaxRecord *record);
    // Removes the record's rows in the list and in the user folder, found before it leaves.
    struct Rows
    {
        int list = -1;
        int folder = -1;
    };
    Rows FindRows(int listId, const CFaxRecord *record) const;
    void RemoveRows(int listId, const Rows &rows) const;
};
