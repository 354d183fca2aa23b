#pragma once

#include "client/store/FaxHeader.h"
#include "platform/db/OleDateTime.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Fax status values (STATUS).
enum FaxStatus : int {
    FAX_STATUS_NONE = 0,
    FAX_STATUS_FAILED = 1,
    FAX_STATUS_SUCCESS = 2,
    FAX_STATUS_UNSUBMIT = 3,
    FAX_STATUS_UPLOADING = 4,
    FAX_STATUS_WAITING = 5,
    FAX_STATUS_SENDING = 6,
    FAX_STATUS_STOPPED = 7,
    FAX_STATUS_SCHEDULE = 8,
    FAX_STATUS_MANUAL = 9,
    FAX_STATUS_UNVERIFY = 10,
    FAX_STATUS_UNREAD = 11,
    FAX_STATUS_READ = 12,
    FAX_STATUS_REPLIED = 13,
    FAX_STATUS_DISTRIBUTED = 14,
    FAX_STATUS_PRINTED = 15,
};

// The values a list row shows: a status outside 1-15 as 0, a priority outside 0-4 as 2. (The
// status texts themselves come from the fax-list view's string table.)
int RowStatus(int status);
int RowPriority(int priority);

// One fax: the in-memory row of FAXLIST, plus what only the header or the display carries.
// A record always holds local time.
class CFaxRecord
{
public:
    CFaxRecord() = default;
    virtual ~CFaxRecord() = default;

    // Records come from one pool (RecordPool.h): a list of many is made in a few large
    // blocks, and the memory of records freed is used again. (The sanitizer builds give each
    // its own heap block, so that a record used after its deletion is caught.)
    static void *operator new(size_t size);
    static void operator delete(void *record, size_t size) noexcept;

    // Zeroes all 1024 bytes, then writes every header-borne field. Text longer than its
    // field is cut so that a terminator always follows (31, 63 or 127 units).
    void ToHeader(FAX_HEADER *header) const;
    // Overwrites every header-borne field; the contact name and the working word stay. Each
    // text is read up to its terminator or its field's end, whichever comes first.
    void FromHeader(const FAX_HEADER *header);

    // The local path of the fax file (program folder and account of the running client).
    QString GetFilePath() const;
    // The same for a given program folder (ending in '/') and account:
    // RECEIVER "public" (exactly) -> FaxFiles/Public/Recv/; RECEIVER = account with no PHONE
    // -> FaxFiles/<account>/Recv/; everything else -> FaxFiles/<account>/Send/.
    // FILE_NAME comes from the server and from sidecars: its folder part and ".." are dropped,
    // so that the path never leaves the fax folder.
    QString GetFilePath(const QString &programFolder, const QString &accountName) const;

    int m_Flag = 0;
    int m_TaskId = 0;
    uint32_t m_Spare = 0;
    int m_Id = 0;
    double m_ServerId = 0;
    int m_Status = 0;
    int m_Priority = 0;
    QString m_Cid;
    QString m_Phone;
    int m_PageTotal = 0;
    int m_PageSended = 0;
    int m_DialTotal = 0;
    int m_DialAlready = 0;
    COleDateTime m_DateTime;
    COleDateTime m_DateTimePlan;
    QString m_Remark;
    QString m_Issue;
    QString m_FileName;
    QString m_Receiver;
    QString m_Sender;
    QString m_Reviewer;
    QString m_ContactName;
    uint32_t m_ServerStatus[3] = {0, 0, 0};
    int m_IsDel = 0;
    COleDateTime m_DateTimeStop;
    COleDateTime m_TimeLimitStart;
    COleDateTime m_TimeLimitEnd;
    int m_DialRetryTime = 0;
    int m_FaxQuality = 0;
    int m_SpendTime = 0;
    int m_DisableSvrHeader = 0;
    uint32_t m_TaskGroup = 0;
    int m_DisableDialPrefix = 0;
    int m_Working = 0;
};

// SERVER_ID as the header and the comparisons take it: truncated toward zero, then its low 32
// bits; a double beyond the 64-bit range (or NaN) gives 0.
uint32_t ServerIdWord(double serverId);

// A file name as it may stand in a fax folder: the part after the last '/' or '\', and
// nothing for "." or "..".
QString SafeFaxFileName(const QString &fileName);
