#include "client/store/FaxList.h"

#include "client/core/ClientContext.h"
#include "common/ADOCommand.h"
#include "common/ADODatabase.h"
#include "common/ADOParameter.h"
#include "common/ADORecordset.h"
#include "common/LogFile.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/text/WFormat.h"

#include <QFileInfo>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>

namespace {

// Process-wide state of all lists.
struct Shared
{
    std::recursive_mutex lock;
    std::unique_ptr<CADODatabase> ado;
    std::unique_ptr<CDatabase> odbc;
    std::atomic<int> instances{0};
    QString kind;
    bool odbcSwitch = false;
};

Shared &S()
{
    static Shared *shared = new Shared; // never destroyed: lists may outlive static teardown
    return *shared;
}

bool AdoOpen()
{
    return S().ado && S().ado->IsOpen();
}

bool OdbcOpen()
{
    return S().odbc && S().odbc->IsOpen();
}

// The fax list's console trace: written to stderr only when ORVANE_CONSOLE is set.
void Trace(const char16_t *format, const void *list)
{
    static const bool console = qEnvironmentVariableIsSet("ORVANE_CONSOLE");
    if (console)
        std::fprintf(stderr,
                     "%s",
                     wformat(format, static_cast<unsigned>(reinterpret_cast<uintptr_t>(list)))
                         .toLocal8Bit()
                         .constData());
}

// Parameters of one stored-query call, kept alive until the command has run.
class Params
{
public:
    explicit Params(CADOCommand &command)
        : m_command(command)
    {}
    void Text(const char16_t *name, const QString &value) { Add(adBSTR, name)->SetValue(value); }
    void Int(const char16_t *name, int value) { Add(adInteger, name)->SetValue(value); }
    void UInt(const char16_t *name, int value) { Add(adUnsignedInt, name)->SetValue(value); }
    void Double(const char16_t *name, double value) { Add(adDouble, name)->SetValue(value); }
    void Date(const char16_t *name, const COleDateTime &value)
    {
        Add(adDate, name)->SetValue(value);
    }
    void Bool(const char16_t *name, int value) { Add(adBoolean, name)->SetValue(value ? 1 : 0); }

private:
    CADOParameter *Add(int type, const char16_t *name)
    {
        m_params.emplace_back(type, 1, adParamInput, QString::fromUtf16(name));
        m_command.AddParameter(&m_params.back());
        return &m_params.back();
    }
    CADOCommand &m_command;
    std::deque<CADOParameter> m_params;
};

// ODBC-form values: the same types as the columns; a date that is not valid is written as the
// zero date, as the Access driver stores the text "00:00:00".
Variant OdbcDate(const COleDateTime &date)
{
    return Variant::Date(date.GetStatus() == COleDateTime::valid ? date : COleDateTime());
}

COleDateTime DateOf(const CDBVariant &v)
{
    if (v.m_dwType != DBVT_DATE)
        return COleDateTime::Null();
    return COleDateTime(v.m_date.year,
                        v.m_date.month,
                        v.m_date.day,
                        v.m_date.hour,
                        v.m_date.minute,
                        v.m_date.second);
}

const QString kSendListSql
    = u"SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.SENDER)=?) AND ((FAXLIST.IS_DEL)=false)) ORDER BY FAXLIST.TASK_ID DESC;"_qs;
const QString kRecvListSql
    = u"SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.RECEIVER)=?) AND ((FAXLIST.IS_DEL)=false)) ORDER BY FAXLIST.DATE_TIME DESC;"_qs;
const QString kDeletedListSql
    = u"SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.SENDER)=?) AND ((FAXLIST.IS_DEL)=true)) OR (((FAXLIST.IS_DEL)=true) AND ((FAXLIST.RECEIVER)=?)) ORDER BY FAXLIST.DATE_TIME DESC;"_qs;
// The row this connection inserted last, taken under the store lock right after the insert.
const QString kLastIdSql = u"SELECT last_insert_rowid() AS [@ID];"_qs;

} // namespace

FaxList::FaxList()
{
    std::lock_guard guard(S().lock);
    if (!S().ado)
        S().ado = std::make_unique<CADODatabase>();
    if (!S().odbc)
        S().odbc = std::make_unique<CDatabase>();
    ++S().instances;
}

FaxList::~FaxList()
{
    {
        std::lock_guard guard(S().lock);
        if (--S().instances <= 0) {
            if (S().ado)
                S().ado->Close();
            S().ado.reset();
            if (S().odbc)
                S().odbc->Close();
            S().odbc.reset();
        }
    }
    m_records.clear();
}

QString FaxList::GetConnectionKind()
{
    std::lock_guard guard(S().lock);
    return S().kind;
}

void FaxList::SetOdbcSwitch(bool on)
{
    std::lock_guard guard(S().lock);
    S().odbcSwitch = on;
}

bool FaxList::IsConnected()
{
    std::lock_guard guard(S().lock);
    return AdoOpen() || OdbcOpen();
}

int FaxList::Connect(const QString &path)
{
    std::lock_guard guard(S().lock);
    if (AdoOpen() || OdbcOpen())
        return 1;
    if (!S().ado || !S().odbc)
        return 0;
    if (!ClientContext::Instance().UseOdbc() && !S().odbcSwitch) {
        struct Provider
        {
            const char16_t *open, *opened, *connect, *kind;
        } providers[] = {
            {u"FaxList::Connect Jet Open\r\n",
             u"FaxList::Connect Jet Opened success\r\n",
             u"Provider=Microsoft.Jet.OLEDB.4.0; Data Source=\"%s\";",
             u"JET"},
            {u"FaxList::Connect ACE Open\r\n",
             u"FaxList::Connect ACE Opened success\r\n",
             u"Provider=Microsoft.ACE.OLEDB.12.0; Data Source=\"%s\";",
             u"ACE"},
        };
        for (const Provider &p : providers) {
            const BOOL ok = S().ado->Open(wformat(p.connect, path));
            WriteLog(nullptr, p.open);
            if (ok) {
                S().kind = QString::fromUtf16(p.kind);
                WriteLog(nullptr, p.opened);
                return 1;
            }
            WriteLog(nullptr,
                     u"%s\r\n%s\r\n",
                     S().ado->GetLastErrorString(),
                     S().ado->GetErrorDescription());
        }
    }
    const QString connect = CDatabase::SqliteConnectString(path);
    const BOOL ok = !connect.isEmpty() && S().odbc->OpenEx(connect);
    WriteLog(nullptr, u"FaxList::Connect ODBC Open\r\n");
    if (ok) {
        S().kind = u"ODBC"_qs;
        WriteLog(nullptr, u"FaxList::Connect ODBC Opened success\r\n");
        return 1;
    }
    WriteLog(nullptr, u"FaxList::Connect ODBC Open failed.\r\n");
    return 0;
}

void FaxList::AddTail(CFaxRecord *record)
{
    m_records.emplace_back(record);
}

bool FaxList::Remove(CFaxRecord *record)
{
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        if (it->get() == record) {
            (void) it->release();
            m_records.erase(it);
            return true;
        }
    }
    return false;
}

void FaxList::RemoveAll()
{
    m_records.clear();
}

void FaxList::ReadAdoRow(CADORecordset &rs, CFaxRecord *r)
{
    long l = 0;
    rs.GetFieldValue(u"ID"_qs, l);
    r->m_Id = static_cast<int>(l);
    l = 0;
    rs.GetFieldValue(u"TASK_ID"_qs, l);
    r->m_TaskId = static_cast<int>(l);
    rs.GetFieldValue(u"SERVER_ID"_qs, r->m_ServerId);
    rs.GetFieldValue(u"STATUS"_qs, r->m_Status);
    rs.GetFieldValue(u"PRIORITY"_qs, r->m_Priority);
    rs.GetFieldValue(u"PAGE_TOTAL"_qs, r->m_PageTotal);
    rs.GetFieldValue(u"PAGE_SENDED"_qs, r->m_PageSended);
    rs.GetFieldValue(u"DIAL_TOTAL"_qs, r->m_DialTotal);
    rs.GetFieldValue(u"DIAL_ALREADY"_qs, r->m_DialAlready);
    rs.GetFieldValue(u"IS_DEL"_qs, r->m_IsDel);
    rs.GetFieldValue(u"DIAL_RETRY_TIME"_qs, r->m_DialRetryTime);
    rs.GetFieldValue(u"FAX_QUALITY"_qs, r->m_FaxQuality);
    rs.GetFieldValue(u"SPEND_TIME"_qs, r->m_SpendTime);
    rs.GetFieldValue(u"DISABLE_SVR_HEADER"_qs, r->m_DisableSvrHeader);
    // Yes/no columns read as -1 here and as 1 through ODBC: keep one form.
    r->m_IsDel = r->m_IsDel ? 1 : 0;
    r->m_DisableSvrHeader = r->m_DisableSvrHeader ? 1 : 0;
    rs.GetFieldValue(u"CID"_qs, r->m_Cid);
    rs.GetFieldValue(u"PHONE"_qs, r->m_Phone);
    rs.GetFieldValue(u"REMARK"_qs, r->m_Remark);
    rs.GetFieldValue(u"ISSUE"_qs, r->m_Issue);
    rs.GetFieldValue(u"FILE_NAME"_qs, r->m_FileName);
    rs.GetFieldValue(u"RECEIVER"_qs, r->m_Receiver);
    rs.GetFieldValue(u"SENDER"_qs, r->m_Sender);
    rs.GetFieldValue(u"REVIEWER"_qs, r->m_Reviewer);
    rs.GetFieldValue(u"DATE_TIME"_qs, r->m_DateTime);
    rs.GetFieldValue(u"DATE_TIME_PLAN"_qs, r->m_DateTimePlan);
    rs.GetFieldValue(u"DATE_TIME_STOP"_qs, r->m_DateTimeStop);
    rs.GetFieldValue(u"TIME_LIMIT_START"_qs, r->m_TimeLimitStart);
    rs.GetFieldValue(u"TIME_LIMIT_END"_qs, r->m_TimeLimitEnd);
    r->m_Working = 0;
}

int FaxList::DbVariantToInt(const CDBVariant &v)
{
    switch (v.m_dwType) {
    case DBVT_UCHAR:
        return v.m_chVal;
    case DBVT_SHORT:
        return v.m_iVal;
    case DBVT_LONG:
        return v.m_lVal;
    default:
        return 0;
    }
}

void FaxList::ReadOdbcRow(CRecordset &rs, CFaxRecord *r)
{
    CDBVariant v;
    auto integer = [&](const char16_t *name) {
        v.Clear();
        rs.GetFieldValue(QString::fromUtf16(name), v);
        return DbVariantToInt(v);
    };
    auto text = [&](const char16_t *name) {
        QString s;
        rs.GetFieldValue(QString::fromUtf16(name), s);
        return s;
    };
    auto date = [&](const char16_t *name) {
        v.Clear();
        rs.GetFieldValue(QString::fromUtf16(name), v);
        return DateOf(v);
    };
    auto boolean = [&](const char16_t *name) {
        v.Clear();
        rs.GetFieldValue(QString::fromUtf16(name), v);
        return v.m_dwType == DBVT_BOOL ? (v.m_boolVal ? 1 : 0) : (DbVariantToInt(v) ? 1 : 0);
    };
    r->m_Id = integer(u"ID");
    r->m_TaskId = integer(u"TASK_ID");
    v.Clear();
    rs.GetFieldValue(u"SERVER_ID"_qs, v);
    r->m_ServerId = v.m_dwType == DBVT_DOUBLE || v.m_dwType == DBVT_SINGLE
                        ? v.m_dblVal
                        : static_cast<double>(static_cast<uint32_t>(DbVariantToInt(v)));
    r->m_Status = integer(u"STATUS");
    r->m_Priority = integer(u"PRIORITY");
    r->m_Cid = text(u"CID");
    r->m_Phone = text(u"PHONE");
    r->m_PageTotal = integer(u"PAGE_TOTAL");
    r->m_PageSended = integer(u"PAGE_SENDED");
    r->m_DialTotal = integer(u"DIAL_TOTAL");
    r->m_DialAlready = integer(u"DIAL_ALREADY");
    r->m_DateTime = date(u"DATE_TIME");
    r->m_DateTimePlan = date(u"DATE_TIME_PLAN");
    r->m_Remark = text(u"REMARK");
    r->m_Issue = text(u"ISSUE");
    r->m_FileName = text(u"FILE_NAME");
    r->m_Receiver = text(u"RECEIVER");
    r->m_Sender = text(u"SENDER");
    r->m_Reviewer = text(u"REVIEWER");
    r->m_IsDel = boolean(u"IS_DEL");
    r->m_DateTimeStop = date(u"DATE_TIME_STOP");
    r->m_TimeLimitStart = date(u"TIME_LIMIT_START");
    r->m_TimeLimitEnd = date(u"TIME_LIMIT_END");
    r->m_DialRetryTime = integer(u"DIAL_RETRY_TIME");
    r->m_FaxQuality = integer(u"FAX_QUALITY");
    r->m_SpendTime = integer(u"SPEND_TIME");
    r->m_DisableSvrHeader = boolean(u"DISABLE_SVR_HEADER");
    r->m_Working = 0;
}

int FaxList::LoadList(Loader which, const QString &account)
{
    std::lock_guard guard(S().lock);
    auto keep = [which](const CFaxRecord &r) {
        return which != SendList || (r.m_Status >= 1 && r.m_Status <= 10);
    };
    if (AdoOpen()) {
        static const char16_t *const queries[]
            = {u"GET_SEND_LIST", u"GET_RECV_LIST", u"GET_DELT_LIST"};
        static const char16_t *const names[] = {u"[@SENDER]", u"[@RECEIVER]", u"[@UserName]"};
        CADOCommand command(S().ado.get(), QString::fromUtf16(queries[which]));
        Params params(command);
        params.Text(names[which], account);
        params.Bool(u"[@IS_DEL]", which == DeletedList);
        CADORecordset rs(S().ado.get());
        if (!rs.Execute(&command) || rs.IsEof())
            return 0;
        do {
            auto record = std::make_unique<CFaxRecord>();
            ReadAdoRow(rs, record.get());
            if (keep(*record))
                m_records.push_back(std::move(record));
        } while (rs.MoveNext());
        return 1;
    }
    if (OdbcOpen()) {
        CRecordset rs(S().odbc.get());
        const QString &sql = which == SendList   ? kSendListSql
                             : which == RecvList ? kRecvListSql
                                                 : kDeletedListSql;
        std::vector<Variant> values{Variant::Text(account)};
        if (which == DeletedList)
            values.push_back(Variant::Text(account));
        if (!rs.Open(sql, values)) {
            WriteLog(nullptr,
                     u"ODBC GetList failed, err=%d\r\n",
                     int(rs.GetLastOdbcError().m_nRetCode));
            return 0;
        }
        if (rs.IsEOF()) {
            rs.Close();
            return 0;
        }
        do {
            auto record = std::make_unique<CFaxRecord>();
            ReadOdbcRow(rs, record.get());
            if (keep(*record))
                m_records.push_back(std::move(record));
        } while (rs.MoveNext());
        rs.Close();
        return 1;
    }
    return 0;
}

int FaxList::GetSendList(const QString &accountName)
{
    Trace(u"send list addr = 0x%x\r\n", this);
    return LoadList(SendList, accountName);
}

int FaxList::GetRecvList(const QString &accountName)
{
    return LoadList(RecvList, accountName);
}

int FaxList::GetDeletedList(const QString &accountName)
{
    return LoadList(DeletedList, accountName);
}

int FaxList::AddSendFax(CFaxRecord *record)
{
    Trace(u"AddSendFax list class addr = 0x%x\r\n", this);
    return AddRecord(record, true);
}

int FaxList::AddFax(CFaxRecord *record)
{
    Trace(u"AddFax list class addr = 0x%x\r\n", this);
    return AddRecord(record, false);
}

int FaxList::AddRecord(CFaxRecord *r, bool outgoing)
{
    if (!r)
        return 0;
    std::lock_guard guard(S().lock);
    if (AdoOpen()) {
        CADOCommand command(S().ado.get(), outgoing ? u"ADD_SEND_FAX"_qs : u"ADD_RECV_FAX"_qs);
        Params p(command);
        if (outgoing) {
            p.Int(u"[@STATUS]", r->m_Status);
            p.Int(u"[@PRIORITY]", r->m_Priority);
            p.Text(u"[@PHONE]", r->m_Phone);
            p.Int(u"[@PAGE_TOTAL]", r->m_PageTotal);
            p.Int(u"[@DIAL_TOTAL]", r->m_DialTotal);
            p.Date(u"[@DATE_TIME]", r->m_DateTime);
            p.Date(u"[@DATE_TIME_PLAN]", r->m_DateTimePlan);
            p.Text(u"[@REMARK]", r->m_Remark);
            p.Text(u"[@FILE_NAME]", r->m_FileName);
            p.Text(u"[@RECEIVER]", r->m_Receiver);
            p.Text(u"[@SENDER]", r->m_Sender);
            p.Text(u"[@REVIEWER]", r->m_Reviewer);
            p.Date(u"[@DATE_TIME_STOP]", r->m_DateTimeStop);
            p.Date(u"[@TIME_LIMIT_START]", r->m_TimeLimitStart);
            p.Date(u"[@TIME_LIMIT_END]", r->m_TimeLimitEnd);
            p.Int(u"[@DIAL_RETRY_TIME]", r->m_DialRetryTime);
            p.Int(u"[@FAX_QUALITY]", r->m_FaxQuality);
            p.Int(u"[@SPEND_TIME]", r->m_SpendTime);
            p.Bool(u"[@DISABLE_SVR_HEADER]", r->m_DisableSvrHeader);
        } else {
            p.UInt(u"[@TASK_ID]", r->m_TaskId);
            p.Double(u"[@SERVER_ID]", r->m_ServerId);
            p.Int(u"[@STATUS]", r->m_Status);
            p.Int(u"[@PRIORITY]", r->m_Priority);
            p.Text(u"[@CID]", r->m_Cid);
            p.Text(u"[@PHONE]", r->m_Phone);
            p.Int(u"[@PAGE_TOTAL]", r->m_PageTotal);
            p.Int(u"[@PAGE_SENDED]", r->m_PageSended);
            p.Int(u"[@DIAL_TOTAL]", r->m_DialTotal);
            p.Int(u"[@DIAL_ALREADY]", r->m_DialAlready);
            p.Date(u"[@DATE_TIME]", r->m_DateTime);
            p.Date(u"[@DATE_TIME_PLAN]", r->m_DateTimePlan);
            p.Text(u"[@REMARK]", r->m_Remark);
            p.Text(u"[@ISSUE]", r->m_Issue);
            p.Text(u"[@FILE_NAME]", r->m_FileName);
            p.Text(u"[@RECEIVER]", r->m_Receiver);
            p.Text(u"[@SENDER]", r->m_Sender);
            p.Text(u"[@REVIEWER]", r->m_Reviewer);
            p.Bool(u"[@IS_DEL]", r->m_IsDel);
            p.Int(u"[@FAX_QUALITY]", r->m_FaxQuality);
            p.Int(u"[@SPEND_TIME]", r->m_SpendTime);
        }
        if (!command.Execute())
            return 0;
        CADOCommand maxId(S().ado.get(), u"GET_MAX_ID"_qs);
        CADORecordset rs(S().ado.get());
        long id = 0;
        if (!rs.Execute(&maxId) || rs.IsEof() || !rs.GetFieldValue(u"@ID"_qs, id))
            return 0;
        r->m_Id = static_cast<int>(id);
        AddTail(r);
        return 1;
    }
    if (OdbcOpen()) {
        QString sql;
        std::vector<Variant> v;
        auto i = [&](int x) { v.push_back(Variant::Int(VT_I4, x)); };
        auto t = [&](const QString &x) { v.push_back(Variant::Text(x)); };
        auto d = [&](const COleDateTime &x) { v.push_back(OdbcDate(x)); };
        auto b = [&](int x) { v.push_back(Variant::Bool(x != 0)); };
        if (outgoing) {
            sql = u"INSERT INTO FAXLIST ( STATUS, PRIORITY, PHONE, PAGE_TOTAL, DIAL_TOTAL, DATE_TIME, DATE_TIME_PLAN, REMARK, FILE_NAME, RECEIVER, SENDER, REVIEWER, DATE_TIME_STOP, TIME_LIMIT_START, TIME_LIMIT_END, DIAL_RETRY_TIME, FAX_QUALITY, SPEND_TIME, DISABLE_SVR_HEADER ) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"_qs;
            i(r->m_Status), i(r->m_Priority), t(r->m_Phone), i(r->m_PageTotal), i(r->m_DialTotal),
                d(r->m_DateTime), d(r->m_DateTimePlan), t(r->m_Remark), t(r->m_FileName),
                t(r->m_Receiver), t(r->m_Sender), t(r->m_Reviewer), d(r->m_DateTimeStop),
                d(r->m_TimeLimitStart), d(r->m_TimeLimitEnd), i(r->m_DialRetryTime),
                i(r->m_FaxQuality), i(r->m_SpendTime), b(r->m_DisableSvrHeader);
        } else {
            sql = u"INSERT INTO FAXLIST ( TASK_ID, SERVER_ID, STATUS, PRIORITY, CID, PHONE, PAGE_TOTAL, PAGE_SENDED, DIAL_TOTAL, DIAL_ALREADY, DATE_TIME, DATE_TIME_PLAN, REMARK, ISSUE, FILE_NAME, RECEIVER, SENDER, REVIEWER, IS_DEL, FAX_QUALITY, SPEND_TIME) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"_qs;
            i(r->m_TaskId);
            v.push_back(Variant::Double(std::trunc(r->m_ServerId)));
            i(r->m_Status), i(r->m_Priority), t(r->m_Cid), t(r->m_Phone), i(r->m_PageTotal),
                i(r->m_PageSended), i(r->m_DialTotal), i(r->m_DialAlready), d(r->m_DateTime),
                d(r->m_DateTimePlan), t(r->m_Remark), t(r->m_Issue), t(r->m_FileName),
                t(r->m_Receiver), t(r->m_Sender), t(r->m_Reviewer), b(r->m_IsDel),
                i(r->m_FaxQuality), i(r->m_SpendTime);
        }
        const char16_t *failure = outgoing ? u"ODBC AddSendFax failed, err=%d\r\n"
                                           : u"ODBC AddRecvFax failed, err=%d\r\n";
        if (!S().odbc->ExecuteSQL(sql, v)) {
            WriteLog(nullptr, failure, int(S().odbc->GetLastOdbcError().m_nRetCode));
            return 0;
        }
        CRecordset rs(S().odbc.get());
        CDBVariant id;
        if (!rs.Open(kLastIdSql) || rs.IsEOF() || !rs.GetFieldValue(u"@ID"_qs, id)) {
            WriteLog(nullptr, failure, int(rs.GetLastOdbcError().m_nRetCode));
            return 0;
        }
        r->m_Id = DbVariantToInt(id);
        rs.Close();
        AddTail(r);
        return 1;
    }
    return 0;
}

int FaxList::UpdateFax(CFaxRecord *r)
{
    Trace(u"UpdateFax list class addr = 0x%x\r\n", this);
    if (!r)
        return 0;
    std::lock_guard guard(S().lock);
    if (AdoOpen()) {
        CADOCommand command(S().ado.get(), u"UPDATE_FAX"_qs);
        Params p(command);
        p.UInt(u"[@TASK_ID]", r->m_TaskId);
        p.Double(u"[@SERVER_ID]", r->m_ServerId);
        p.Int(u"[@STATUS]", r->m_Status);
        p.Int(u"[@PRIORITY]", r->m_Priority);
        p.Text(u"[@CID]", r->m_Cid);
        p.Text(u"[@PHONE]", r->m_Phone);
        p.Int(u"[@PAGE_TOTAL]", r->m_PageTotal);
        p.Int(u"[@PAGE_SENDED]", r->m_PageSended);
        p.Int(u"[@DIAL_TOTAL]", r->m_DialTotal);
        p.Int(u"[@DIAL_ALREADY]", r->m_DialAlready);
        p.Date(u"[@DATE_TIME]", r->m_DateTime);
        p.Date(u"[@DATE_TIME_PLAN]", r->m_DateTimePlan);
        p.Text(u"[@REMARK]", r->m_Remark);
        p.Text(u"[@ISSUE]", r->m_Issue);
        p.Text(u"[@FILE_NAME]", r->m_FileName);
        p.Text(u"[@RECEIVER]", r->m_Receiver);
        p.Text(u"[@SENDER]", r->m_Sender);
        p.Text(u"[@REVIEWER]", r->m_Reviewer);
        p.Bool(u"[@IS_DEL]", r->m_IsDel);
        p.Date(u"[@DATE_TIME_STOP]", r->m_DateTimeStop);
        p.Date(u"[@TIME_LIMIT_START]", r->m_TimeLimitStart);
        p.Date(u"[@TIME_LIMIT_END]", r->m_TimeLimitEnd);
        p.Int(u"[@DIAL_RETRY_TIME]", r->m_DialRetryTime);
        p.Int(u"[@FAX_QUALITY]", r->m_FaxQuality);
        p.Int(u"[@SPEND_TIME]", r->m_SpendTime);
        p.Bool(u"[@DISABLE_SVR_HEADER]", r->m_DisableSvrHeader);
        p.UInt(u"[@ID]", r->m_Id);
        return command.Execute() ? 1 : 0;
    }
    if (OdbcOpen()) {
        // A date that is not valid leaves its column as it was: the SET list names only the
        // valid ones (built as a list, so no value can ever cut a piece out of the statement).
        QStringList set;
        std::vector<Variant> v;
        auto col = [&](const char16_t *name, Variant value) {
            set << QString::fromUtf16(name) + u"=?"_qs;
            v.push_back(std::move(value));
        };
        auto date = [&](const char16_t *name, const COleDateTime &d) {
            if (d.GetStatus() == COleDateTime::valid)
                col(name, Variant::Date(d));
        };
        col(u"TASK_ID", Variant::Int(VT_I4, r->m_TaskId));
        col(u"SERVER_ID", Variant::Double(std::trunc(r->m_ServerId)));
        col(u"STATUS", Variant::Int(VT_I4, r->m_Status));
        col(u"PRIORITY", Variant::Int(VT_I4, r->m_Priority));
        col(u"CID", Variant::Text(r->m_Cid));
        col(u"PHONE", Variant::Text(r->m_Phone));
        col(u"PAGE_TOTAL", Variant::Int(VT_I4, r->m_PageTotal));
        col(u"PAGE_SENDED", Variant::Int(VT_I4, r->m_PageSended));
        col(u"DIAL_TOTAL", Variant::Int(VT_I4, r->m_DialTotal));
        col(u"DIAL_ALREADY", Variant::Int(VT_I4, r->m_DialAlready));
        date(u"DATE_TIME", r->m_DateTime);
        date(u"DATE_TIME_PLAN", r->m_DateTimePlan);
        col(u"REMARK", Variant::Text(r->m_Remark));
        col(u"ISSUE", Variant::Text(r->m_Issue));
        col(u"FILE_NAME", Variant::Text(r->m_FileName));
        col(u"RECEIVER", Variant::Text(r->m_Receiver));
        col(u"SENDER", Variant::Text(r->m_Sender));
        col(u"REVIEWER", Variant::Text(r->m_Reviewer));
        col(u"IS_DEL", Variant::Bool(r->m_IsDel != 0));
        date(u"DATE_TIME_STOP", r->m_DateTimeStop);
        date(u"TIME_LIMIT_START", r->m_TimeLimitStart);
        date(u"TIME_LIMIT_END", r->m_TimeLimitEnd);
        col(u"DIAL_RETRY_TIME", Variant::Int(VT_I4, r->m_DialRetryTime));
        col(u"FAX_QUALITY", Variant::Int(VT_I4, r->m_FaxQuality));
        col(u"SPEND_TIME", Variant::Int(VT_I4, r->m_SpendTime));
        col(u"DISABLE_SVR_HEADER", Variant::Bool(r->m_DisableSvrHeader != 0));
        v.push_back(Variant::Int(VT_I4, r->m_Id));
        const QString sql = u"UPDATE FAXLIST SET "_qs + set.join(u", "_qs)
                            + u" WHERE FAXLIST.ID=?;"_qs;
        if (!S().odbc->ExecuteSQL(sql, v)) {
            WriteLog(nullptr,
                     u"ODBC UpdateFax failed, err=%d\r\n",
                     int(S().odbc->GetLastOdbcError().m_nRetCode));
            return 0;
        }
        return 1;
    }
    return 0;
}

int FaxList::SetDeleted(CFaxRecord *r,
                        const QString &query,
                        const QString &sql,
                        const char16_t *failureLine)
{
    if (!r)
        return 0;
    std::lock_guard guard(S().lock);
    if (AdoOpen()) {
        CADOCommand command(S().ado.get(), query);
        Params p(command);
        p.UInt(u"[@ID]", r->m_Id);
        if (!command.Execute())
            return 0;
    } else if (OdbcOpen()) {
        if (!S().odbc->ExecuteSQL(sql, {Variant::Int(VT_I4, r->m_Id)})) {
            WriteLog(nullptr, failureLine, int(S().odbc->GetLastOdbcError().m_nRetCode));
            return 0;
        }
    } else {
        return 0;
    }
    Remove(r);
    return 1;
}

int FaxList::DeleteFax(CFaxRecord *record, int clear)
{
    return clear ? SetDeleted(record,
                              u"CLEAR_FAX_BY_ID"_qs,
                              u"DELETE FROM FAXLIST WHERE (((FAXLIST.ID)=?));"_qs,
                              u"ODBC DeleteFax failed, err=%d\r\n")
                 : SetDeleted(record,
                              u"DELETE_FAX_BY_ID"_qs,
                              u"UPDATE FAXLIST SET IS_DEL = true WHERE (((FAXLIST.ID)=?));"_qs,
                              u"ODBC DeleteFax failed, err=%d\r\n");
}

int FaxList::UndeleteFax(CFaxRecord *record)
{
    return SetDeleted(record,
                      u"UNDELETE_FAX_BY_ID"_qs,
                      u"UPDATE FAXLIST SET IS_DEL = false WHERE (((FAXLIST.ID)=?));"_qs,
                      u"ODBC UndeleteFax failed, err=%d\r\n");
}

int FaxList::GetMaxTaskId(uint32_t serverId, const QString &accountName, int *taskId)
{
    std::lock_guard guard(S().lock);
    if (AdoOpen()) {
        CADOCommand command(S().ado.get(), u"GET_MAX_TASK_ID"_qs);
        Params p(command);
        p.Text(u"[@UserName]", accountName);
        p.Double(u"[@SERVER_ID]", static_cast<double>(serverId));
        CADORecordset rs(S().ado.get());
        long value = 0;
        if (!rs.Execute(&command) || rs.IsEof() || !rs.GetFieldValue(u"@TASK_ID"_qs, value))
            return 0;
        if (taskId)
            *taskId = static_cast<int>(value);
        return 1;
    }
    if (OdbcOpen()) {
        CRecordset rs(S().odbc.get());
        CDBVariant value;
        if (!rs.Open(
                u"SELECT Max(TASK_ID) AS [@TASK_ID] FROM FAXLIST WHERE (((FAXLIST.RECEIVER)=?) AND ((FAXLIST.SERVER_ID)=?));"_qs,
                {Variant::Text(accountName), Variant::Double(serverId)})
            || rs.IsEOF() || !rs.GetFieldValue(u"@TASK_ID"_qs, value)) {
            WriteLog(nullptr,
                     u"ODBC GetMaxTaskId failed, err=%d\r\n",
                     int(rs.GetLastOdbcError().m_nRetCode));
            return 0;
        }
        if (taskId)
            *taskId = DbVariantToInt(value);
        return 1;
    }
    return 0;
}

int FaxList::GetFileUsingList(const QString &fileName)
{
    std::lock_guard guard(S().lock);
    if (AdoOpen()) {
        CADOCommand command(S().ado.get(), u"GET_FILE_USING_LIST"_qs);
        Params p(command);
        p.Text(u"[@FILE_NAME]", fileName);
        CADORecordset rs(S().ado.get());
        return rs.Execute(&command) && !rs.IsEof() ? 1 : 0;
    }
    if (OdbcOpen()) {
        CRecordset rs(S().odbc.get());
        if (!rs.Open(u"SELECT FAXLIST.* FROM FAXLIST WHERE (((FAXLIST.FILE_NAME)=?));"_qs,
                     {Variant::Text(fileName)})) {
            WriteLog(nullptr,
                     u"ODBC GetFileUsingList failed, err=%d\r\n",
                     int(rs.GetLastOdbcError().m_nRetCode));
            return 0;
        }
        return rs.IsEOF() ? 0 : 1;
    }
    return 0;
}

CFaxRecord *FaxList::FindByHeader(const FAX_HEADER *header) const
{
    if (!header)
        return nullptr;
    CFaxRecord h;
    h.FromHeader(header);
    const uint32_t serverId = static_cast<uint32_t>(h.m_ServerId);
    for (const auto &r : m_records) {
        if (r->m_TaskId != 0) {
            if (r->m_TaskId == h.m_TaskId && ServerIdWord(r->m_ServerId) == serverId)
                return r.get();
        } else if (r->m_Id == h.m_Id) {
            return r.get();
        }
    }
    return nullptr;
}

CFaxRecord *FaxList::FindByTaskId(int taskId, uint32_t serverId) const
{
    for (const auto &r : m_records)
        if (r->m_TaskId == taskId && ServerIdWord(r->m_ServerId) == serverId)
            return r.get();
    return nullptr;
}
