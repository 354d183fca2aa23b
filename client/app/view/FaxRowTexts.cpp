#include "client/app/view/FaxRowTexts.h"

#include "client/app/view/FaxListIds.h"
#include "client/app/view/FaxListStrings.h"
#include "client/app/view/LocalDateFormat.h"
#include "client/store/FaxRecord.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

using namespace FaxListIds;
using namespace FaxListStrings;

namespace FaxRowTexts {

QString StatusText(int status)
{
    status = RowStatus(status);
    return status == 0 ? QString() : LoadString(IDS_STATUS_FIRST + UINT(status));
}

QString PriorityText(int priority)
{
    priority = RowPriority(priority);
    return priority == 0 ? QString() : LoadString(IDS_PRIORITY_FIRST + UINT(priority));
}

QString ShownTime(const CFaxRecord &record, const CLocalDateFormat &format)
{
    const bool planned
        = record.m_DateTimePlan.GetStatus() == COleDateTime::valid
          && (record.m_DateTime.GetStatus() != COleDateTime::valid
              || record.m_DateTimePlan.SecondsFromZero() > record.m_DateTime.SecondsFromZero());
    return format.Format(planned ? record.m_DateTimePlan : record.m_DateTime);
}

QString ServerText(const CFaxRecord &record)
{
    return QString::asprintf("%08X", unsigned(ServerIdWord(record.m_ServerId)));
}

QString PagesSentText(const CFaxRecord &record, bool progress)
{
    if (progress && record.m_Status == FAX_STATUS_SENDING) {
        const int percent = int(record.m_ServerStatus[0]);
        const int phase = int(record.m_ServerStatus[1]);
        if (percent <= 0) {
            switch (phase) {
            case 1:
                return LoadString(IDS_DIALING);
            case 2:
                return LoadString(IDS_CONNECTING);
            case 3:
                return wformat(LoadString(IDS_TRAINING), int(record.m_ServerStatus[2]));
            default:
                return QString();
            }
        }
        return wformat(LoadString(IDS_PAGE_PROGRESS),
                       record.m_PageSended,
                       percent,
                       record.m_PageTotal);
    }
    return wformat(LoadString(IDS_PAGES_SENT), record.m_PageSended, record.m_PageTotal);
}

QString DialText(const CFaxRecord &record, bool progress)
{
    if (progress && record.m_DialTotal <= 0)
        return wformat(LoadString(IDS_MANUAL_DIAL), record.m_TaskId);
    return wformat(LoadString(IDS_DIALS), record.m_DialAlready, record.m_DialTotal);
}

QStringList Cells(int listId, const CFaxRecord &r, const CLocalDateFormat &format, bool progress)
{
    const QString status = StatusText(r.m_Status);
    const QString pages = QString::number(r.m_PageTotal);
    const QString time = ShownTime(r, format);
    const QString server = ServerText(r);
    const QString from = r.m_ContactName.isEmpty() ? r.m_Sender : r.m_ContactName;
    switch (listId) {
    case IDC_LIST_RECV:
        return {status, r.m_Cid, from, pages, time, r.m_Remark, server};
    case IDC_LIST_SEND:
        return {status,
                QString::number(r.m_TaskId),
                PriorityText(r.m_Priority),
                r.m_Phone,
                r.m_Receiver.isEmpty() ? r.m_ContactName : r.m_Receiver,
                PagesSentText(r, progress),
                DialText(r, progress),
                time,
                r.m_Remark,
                r.m_Issue,
                server};
    case IDC_LIST_DELT:
        return {status,
                r.m_Phone,
                r.m_Receiver,
                r.m_Cid,
                r.m_Sender,
                pages,
                time,
                r.m_Remark,
                r.m_Issue,
                server};
    case IDC_LIST_PUB_RECV:
        // No line number is kept with a record; the column shows 0.
        return {status, r.m_Cid, from, pages, time, r.m_Remark, server, u"0"_qs};
    case IDC_LIST_PUB_DELT:
        return {status, r.m_Phone, r.m_Receiver, r.m_Cid, from, pages, time, r.m_Remark, server};
    case IDC_LIST_FOLDER:
        return {status, r.m_Cid, from, r.m_Receiver, pages, time, r.m_Remark, server};
    default:
        return {};
    }
}

QString FileNameSafe(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    return out;
}

QString RecordingFileName(const CFaxRecord &r, const COleDateTime &now)
{
    return wformat(u"%d%02d%02d%02d%02d%02d %s\u3008%s\u3009(%d-%s).wav",
                   now.GetYear(),
                   now.GetMonth(),
                   now.GetDay(),
                   now.GetHour(),
                   now.GetMinute(),
                   now.GetSecond(),
                   FileNameSafe(r.m_Receiver),
                   FileNameSafe(r.m_Phone),
                   r.m_DialAlready,
                   FileNameSafe(r.m_Issue));
}

} // namespace FaxRowTexts
