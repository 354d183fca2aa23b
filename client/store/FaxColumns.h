#pragma once

#include "client/store/FaxRecord.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <iterator>

// The columns of FAXLIST, in the table's order, and which statement writes each. Every read,
// insert and update of a row is built from this one table, for both ways to the file.
namespace FaxColumns {

enum class Kind : uint8_t {
    Int,    // integer
    UInt,   // long integer sent as unsigned (the identifiers)
    Double, // SERVER_ID
    Text,
    Date,
    Bool, // yes/no: 0 or 1 in the record
};
enum Use : uint8_t {
    SendInsert = 1, // a new outgoing fax (ADD_SEND_FAX)
    RecvInsert = 2, // a received fax (ADD_RECV_FAX)
    Update = 4,     // UPDATE_FAX; the row is chosen by ID
};

struct Column
{
    const char16_t *name;
    Kind kind;
    uint8_t use;
    int CFaxRecord::*number = nullptr; // Int, UInt, Bool
    double CFaxRecord::*real = nullptr;
    QString CFaxRecord::*text = nullptr;
    COleDateTime CFaxRecord::*date = nullptr;
};

constexpr Column Num(const char16_t *name, int CFaxRecord::*m, uint8_t use, Kind kind = Kind::Int)
{
    return {name, kind, use, m, nullptr, nullptr, nullptr};
}
constexpr Column Real(const char16_t *name, double CFaxRecord::*m, uint8_t use)
{
    return {name, Kind::Double, use, nullptr, m, nullptr, nullptr};
}
constexpr Column Txt(const char16_t *name, QString CFaxRecord::*m, uint8_t use)
{
    return {name, Kind::Text, use, nullptr, nullptr, m, nullptr};
}
constexpr Column Day(const char16_t *name, COleDateTime CFaxRecord::*m, uint8_t use)
{
    return {name, Kind::Date, use, nullptr, nullptr, nullptr, m};
}

constexpr uint8_t Snd = SendInsert, Rcv = RecvInsert, Upd = Update;
constexpr Column kColumns[] = {
    Num(u"ID", &CFaxRecord::m_Id, 0, Kind::UInt),
    Num(u"TASK_ID", &CFaxRecord::m_TaskId, Rcv | Upd, Kind::UInt),
    Real(u"SERVER_ID", &CFaxRecord::m_ServerId, Rcv | Upd),
    Num(u"STATUS", &CFaxRecord::m_Status, Snd | Rcv | Upd),
    Num(u"PRIORITY", &CFaxRecord::m_Priority, Snd | Rcv | Upd),
    Txt(u"CID", &CFaxRecord::m_Cid, Rcv | Upd),
    Txt(u"PHONE", &CFaxRecord::m_Phone, Snd | Rcv | Upd),
    Num(u"PAGE_TOTAL", &CFaxRecord::m_PageTotal, Snd | Rcv | Upd),
    Num(u"PAGE_SENDED", &CFaxRecord::m_PageSended, Rcv | Upd),
    Num(u"DIAL_TOTAL", &CFaxRecord::m_DialTotal, Snd | Rcv | Upd),
    Num(u"DIAL_ALREADY", &CFaxRecord::m_DialAlready, Rcv | Upd),
    Day(u"DATE_TIME", &CFaxRecord::m_DateTime, Snd | Rcv | Upd),
    Day(u"DATE_TIME_PLAN", &CFaxRecord::m_DateTimePlan, Snd | Rcv | Upd),
    Txt(u"REMARK", &CFaxRecord::m_Remark, Snd | Rcv | Upd),
    Txt(u"ISSUE", &CFaxRecord::m_Issue, Rcv | Upd),
    Txt(u"FILE_NAME", &CFaxRecord::m_FileName, Snd | Rcv | Upd),
    Txt(u"RECEIVER", &CFaxRecord::m_Receiver, Snd | Rcv | Upd),
    Txt(u"SENDER", &CFaxRecord::m_Sender, Snd | Rcv | Upd),
    Txt(u"REVIEWER", &CFaxRecord::m_Reviewer, Snd | Rcv | Upd),
    Num(u"IS_DEL", &CFaxRecord::m_IsDel, Rcv | Upd, Kind::Bool),
    Day(u"DATE_TIME_STOP", &CFaxRecord::m_DateTimeStop, Snd | Upd),
    Day(u"TIME_LIMIT_START", &CFaxRecord::m_TimeLimitStart, Snd | Upd),
    Day(u"TIME_LIMIT_END", &CFaxRecord::m_TimeLimitEnd, Snd | Upd),
    Num(u"DIAL_RETRY_TIME", &CFaxRecord::m_DialRetryTime, Snd | Upd),
    Num(u"FAX_QUALITY", &CFaxRecord::m_FaxQuality, Snd | Rcv | Upd),
    Num(u"SPEND_TIME", &CFaxRecord::m_SpendTime, Snd | Rcv | Upd),
    Num(u"DISABLE_SVR_HEADER", &CFaxRecord::m_DisableSvrHeader, Snd | Upd, Kind::Bool),
};
constexpr size_t kColumnCount = std::size(kColumns);
constexpr const Column &kIdColumn = kColumns[0];
// Where the keys of the lists' orders stand.
constexpr int kTaskIdColumn = 1;
constexpr int kDateColumn = 11;
static_assert(kColumns[kTaskIdColumn].name[0] == u'T' && kColumns[kDateColumn].name[0] == u'D');

// The plain names ("STATUS") and the stored queries' parameter names ("[@STATUS]"), built once.
const QString &Name(size_t column);
const QString &ParameterName(size_t column);
// "ID, TASK_ID, ..." in the table's order.
const QString &SelectList();

} // namespace FaxColumns
