/*
 * Converts a fax record to and from the fixed-layout header block, and supplies the record's file
 * path and its memory. ToHeader and FromHeader mirror each other field by field through the same
 * offsets, so a field added to one needs its counterpart in the other. Records hold local time;
 * the HeaderTimes functions shift the dates inside a header block directly, without going through
 * a record. Allocation and release of records share one pool unless a sanitizer build turns it
 * off.
 */
#include "client/store/FaxRecord.h"

#include "client/core/ClientContext.h"
#include "client/store/RecordPool.h"
#include "platform/kernel/Clock.h"
#include "platform/text/Utf16Field.h"

#include <cmath>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANE_RECORDS_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// This test is nested rather than joined with && because a preprocessor without __has_feature
// could not parse the call.
#define ORVANE_RECORDS_ON_HEAP 1
#endif
#endif

namespace F = FaxHeaderField;

namespace {

#ifndef ORVANE_RECORDS_ON_HEAP
CRecordPool &Records()
{
    // Created on first use and never destroyed, so a record deleted during static destruction at
    // exit still finds its pool.
    static CRecordPool *pool = new CRecordPool(sizeof(CFaxRecord));
    return *pool;
}
#endif

// Writes nothing for a date that is not valid, so the caller must have zeroed the field first, or
// the old date would remain in it.
void WriteDate(unsigned char *p, const COleDateTime &date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return; // the 16 bytes stay zero
    WriteLE16(p, static_cast<uint16_t>(date.GetYear()));
    WriteLE16(p + 2, static_cast<uint16_t>(date.GetMonth()));
    // GetDayOfWeek counts from 1 for Sunday while the stored field counts from 0, so a Wednesday
    // goes from 4 to 3.
    WriteLE16(p + 4, static_cast<uint16_t>(date.GetDayOfWeek() - 1));
    WriteLE16(p + 6, static_cast<uint16_t>(date.GetDay()));
    WriteLE16(p + 8, static_cast<uint16_t>(date.GetHour()));
    WriteLE16(p + 10, static_cast<uint16_t>(date.GetMinute()));
    WriteLE16(p + 12, static_cast<uint16_t>(date.GetSecond()));
    WriteLE16(p + 14, 0);
}

// The day of week and the milliseconds are not looked at.
COleDateTime ReadDate(const unsigned char *p)
{
    // A zeroed field arrives here with month 0 and day 0, which is no calendar date; that is how
    // an unset date is told from a real one.
    return COleDateTime(ReadLE16(p),
                        ReadLE16(p + 2),
                        ReadLE16(p + 6),
                        ReadLE16(p + 8),
                        ReadLE16(p + 10),
                        ReadLE16(p + 12));
}

} // namespace

uint32_t ServerIdWord(double serverId)
{
    // A direct cast to a 32-bit type is undefined above 2^31 - 1.
    if (!std::isfinite(serverId) || std::fabs(serverId) >= 9.2e18)
        return 0;
    // Going through the signed 64-bit type keeps the low 32 bits: 4294967297.0 gives 1, and -1.0
    // gives 4294967295. The bound above lies just under 2^63, where this cast would become
    // undefined too.
    return static_cast<uint32_t>(static_cast<int64_t>(std::trunc(serverId)));
}

// For display only: the record keeps its own value, and ToHeader writes m_Status unclamped.
int RowStatus(int status)
{
    return status >= 1 && status <= 15 ? status : 0;
}

int RowPriority(int priority)
{
    return priority >= 0 && priority <= 4 ? priority : 2;
}

void CFaxRecord::ToHeader(FAX_HEADER *header) const
{
    unsigned char *h = header->bytes;
    std::fill(h, h + FAX_HEADER_SIZE, 0);
    // Any nonzero flag becomes 1 here, and FromHeader looks at bit 0 alone, so a flag of 4 comes
    // back as 1.
    WriteLE32(h + F::Flags, m_Flag ? 1 : 0);
    WriteLE32(h + F::TaskId, static_cast<uint32_t>(m_TaskId));
    WriteLE32(h + F::Spare, m_Spare);
    WriteLE32(h + F::Id, static_cast<uint32_t>(m_Id));
    WriteLE32(h + F::ServerId, ServerIdWord(m_ServerId));
    WriteLE32(h + F::Status, static_cast<uint32_t>(m_Status));
    WriteLE32(h + F::Priority, static_cast<uint32_t>(m_Priority));
    WriteUtf16Field(h + F::Cid, F::ShortText, m_Cid);
    WriteUtf16Field(h + F::Phone, F::ShortText, m_Phone);
    WriteLE32(h + F::PageTotal, static_cast<uint32_t>(m_PageTotal));
    WriteLE32(h + F::PageSended, static_cast<uint32_t>(m_PageSended));
    WriteLE32(h + F::DialTotal, static_cast<uint32_t>(m_DialTotal));
    WriteLE32(h + F::DialAlready, static_cast<uint32_t>(m_DialAlready));
    WriteDate(h + F::DateTime, m_DateTime);
    WriteDate(h + F::DateTimePlan, m_DateTimePlan);
    WriteUtf16Field(h + F::Remark, F::RemarkText, m_Remark);
    WriteUtf16Field(h + F::Issue, F::IssueText, m_Issue);
    WriteUtf16Field(h + F::FileName, F::ShortText, m_FileName);
    WriteUtf16Field(h + F::Receiver, F::ShortText, m_Receiver);
    WriteUtf16Field(h + F::Sender, F::ShortText, m_Sender);
    WriteUtf16Field(h + F::Reviewer, F::ShortText, m_Reviewer);
    WriteLE32(h + F::ServerStatus1, m_ServerStatus[0]);
    WriteLE32(h + F::ServerStatus2, m_ServerStatus[1]);
    WriteLE32(h + F::ServerStatus3, m_ServerStatus[2]);
    WriteLE32(h + F::IsDel, static_cast<uint32_t>(m_IsDel));
    WriteDate(h + F::DateTimeStop, m_DateTimeStop);
    WriteDate(h + F::TimeLimitStart, m_TimeLimitStart);
    WriteDate(h + F::TimeLimitEnd, m_TimeLimitEnd);
    WriteLE32(h + F::DialRetryTime, static_cast<uint32_t>(m_DialRetryTime));
    WriteLE32(h + F::FaxQuality, static_cast<uint32_t>(m_FaxQuality));
    WriteLE32(h + F::SpendTime, static_cast<uint32_t>(m_SpendTime));
    WriteLE32(h + F::DisableSvrHeader, static_cast<uint32_t>(m_DisableSvrHeader));
    WriteLE32(h + F::TaskGroup, m_TaskGroup);
    WriteLE32(h + F::DisableDialPrefix, static_cast<uint32_t>(m_DisableDialPrefix));
}

void CFaxRecord::FromHeader(const FAX_HEADER *header)
{
    const unsigned char *h = header->bytes;
    // The signed fields travel as their 32-bit pattern, so a -1 written by ToHeader reads back as
    // -1.
    auto i32 = [h](size_t offset) { return static_cast<int>(ReadLE32(h + offset)); };
    m_Flag = ReadLE32(h + F::Flags) & 1;
    m_TaskId = i32(F::TaskId);
    m_Spare = ReadLE32(h + F::Spare);
    m_Id = i32(F::Id);
    // Read as unsigned, so an ID above 2^31 - 1 stays positive. A fraction or higher bits were
    // already lost in ToHeader.
    m_ServerId = static_cast<double>(ReadLE32(h + F::ServerId));
    m_Status = i32(F::Status);
    m_Priority = i32(F::Priority);
    m_Cid = ReadUtf16Field(h + F::Cid, F::ShortText);
    m_Phone = ReadUtf16Field(h + F::Phone, F::ShortText);
    m_PageTotal = i32(F::PageTotal);
    m_PageSended = i32(F::PageSended);
    m_DialTotal = i32(F::DialTotal);
    m_DialAlready = i32(F::DialAlready);
    m_DateTime = ReadDate(h + F::DateTime);
    m_DateTimePlan = ReadDate(h + F::DateTimePlan);
    m_Remark = ReadUtf16Field(h + F::Remark, F::RemarkText);
    m_Issue = ReadUtf16Field(h + F::Issue, F::IssueText);
    m_FileName = ReadUtf16Field(h + F::FileName, F::ShortText);
    m_Receiver = ReadUtf16Field(h + F::Receiver, F::ShortText);
    m_Sender = ReadUtf16Field(h + F::Sender, F::ShortText);
    m_Reviewer = ReadUtf16Field(h + F::Reviewer, F::ShortText);
    m_ServerStatus[0] = ReadLE32(h + F::ServerStatus1);
    m_ServerStatus[1] = ReadLE32(h + F::ServerStatus2);
    m_ServerStatus[2] = ReadLE32(h + F::ServerStatus3);
    m_IsDel = i32(F::IsDel);
    m_DateTimeStop = ReadDate(h + F::DateTimeStop);
    m_TimeLimitStart = ReadDate(h + F::TimeLimitStart);
    m_TimeLimitEnd = ReadDate(h + F::TimeLimitEnd);
    m_DialRetryTime = i32(F::DialRetryTime);
    m_FaxQuality = i32(F::FaxQuality);
    m_SpendTime = i32(F::SpendTime);
    m_DisableSvrHeader = i32(F::DisableSvrHeader);
    m_TaskGroup = ReadLE32(h + F::TaskGroup);
    m_DisableDialPrefix = i32(F::DisableDialPrefix);
}

QString SafeFaxFileName(const QString &fileName)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare name has cut -1 and is kept whole
    // from position 0. For "a/b\c.tif" the separators are at 1 and 3, leaving "c.tif"; a name
    // ending in a separator leaves nothing.
    const qsizetype cut = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    QString name = fileName.mid(cut + 1);
    if (name == u"." || name == u"..")
        name.clear();
    return name;
}

QString CFaxRecord::GetFilePath(const QString &programFolder, const QString &accountName) const
{
    const QString name = SafeFaxFileName(m_FileName);
    // Tested before the account, so it wins even for an account that is itself called "public". An
    // empty name yields just the folder, with its final slash.
    if (m_Receiver == u"public")
        return programFolder + u"FaxFiles/Public/Recv/"_qs + name;
    const bool inbox = m_Receiver == accountName && m_Phone.isEmpty();
    return programFolder + u"FaxFiles/"_qs + accountName + (inbox ? u"/Recv/"_qs : u"/Send/"_qs)
           + name;
}

QString CFaxRecord::GetFilePath() const
{
    // Folder and account are read at each call, so the same record can give another path once the
    // current user changes.
    const ClientContext &context = ClientContext::Instance();
    return GetFilePath(context.ProgramFolder(), context.CurrentUserName());
}

void HeaderTimesToUtc(FAX_HEADER *header)
{
    // The bias is in minutes and is added to local time to get UTC: a bias of -120 turns 10:00
    // into 08:00. Nothing in the header records that it was shifted, so a second call shifts it
    // again.
    HeaderTimesShift(header, LocalTimeBias());
}

void HeaderTimesToLocal(FAX_HEADER *header)
{
    HeaderTimesShift(header, -LocalTimeBias());
}

// Moves the five dates listed here and no others; a new date field in the header has to join the
// list. Unset dates are skipped and stay zero.
void HeaderTimesShift(FAX_HEADER *header, int minutes)
{
    for (size_t offset :
         {F::DateTime, F::DateTimePlan, F::DateTimeStop, F::TimeLimitStart, F::TimeLimitEnd}) {
        unsigned char *p = header->bytes + offset;
        COleDateTime date = ReadDate(p);
        if (date.GetStatus() != COleDateTime::valid)
            continue;
        date.AddSeconds(int64_t(minutes) * 60);
        if (date.GetStatus() != COleDateTime::valid)
            continue; // shifted out of the valid years: leave the date as it was
        std::fill(p, p + F::SystemTime, 0);
        // Rewriting the whole field also renews the day of week, which changes when the shift
        // crosses midnight, and sets the milliseconds to 0.
        WriteDate(p, date);
    }
}

void *CFaxRecord::operator new(size_t size)
{
#ifndef ORVANE_RECORDS_ON_HEAP
    // The pool's blocks fit exactly this class; a larger derived class inherits this operator and
    // has to take the heap.
    if (size == sizeof(CFaxRecord))
        return Records().Take();
#endif
    return ::operator new(size);
}

void CFaxRecord::operator delete(void *record, [[maybe_unused]] size_t size) noexcept
{
#ifndef ORVANE_RECORDS_ON_HEAP
    // Must be the same test as in operator new, so that memory returns to where it came from. The
    // virtual destructor makes size that of the actual object, even when it is deleted through a
    // base pointer.
    if (size == sizeof(CFaxRecord)) {
        Records().Give(record);
        return;
    }
#endif
    ::operator delete(record);
}
