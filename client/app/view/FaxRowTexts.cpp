/*
 * Turns one fax record into the texts of its row in a fax list. Cells and Cell get the list's
 * column layout from ListFields, and FieldText then picks the text for a column, either straight
 * from the record or through the helper functions above it. As both take the same path, a single
 * cell agrees with its place in the full row when record, format and progress flag are the same.
 * The layouts are the sole state kept here, built once on first use. RecordingFileName stands
 * apart and builds a file name from a record and a time.
 */
#include "client/app/view/FaxRowTexts.h"

#include "client/app/view/FaxListIds.h"
#include "client/app/view/FaxListStrings.h"
#include "client/app/view/LocalDateFormat.h"
#include "client/store/FaxRecord.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <QVector>

#include <iterator>

using namespace FaxListIds;
using namespace FaxListStrings;

namespace FaxRowTexts {

QString StatusText(int status)
{
    // The result of RowStatus, not the raw status, selects the text. 0 gives an empty cell;
    // another value is an offset, so 3 loads the string IDS_STATUS_FIRST + 3, and the string ids
    // must stay in step with the status numbers.
    status = RowStatus(status);
    return status == 0 ? QString() : LoadString(IDS_STATUS_FIRST + UINT(status));
}

QString PriorityText(int priority)
{
    // Works as StatusText does: 0 leaves the cell blank, and 2 loads IDS_PRIORITY_FIRST + 2.
    priority = RowPriority(priority);
    return priority == 0 ? QString() : LoadString(IDS_PRIORITY_FIRST + UINT(priority));
}

QString ShownTime(const CFaxRecord &record, const CLocalDateFormat &format)
{
    // The plan time must be strictly later to win; with equal times m_DateTime is shown. The two
    // times are compared only once both are known to be valid. If neither is valid, m_DateTime is
    // passed on and Format returns an empty text.
    const bool planned
        = record.m_DateTimePlan.GetStatus() == COleDateTime::valid
          && (record.m_DateTime.GetStatus() != COleDateTime::valid
              || record.m_DateTimePlan.SecondsFromZero() > record.m_DateTime.SecondsFromZero());
    return format.Format(planned ? record.m_DateTimePlan : record.m_DateTime);
}

QString ServerText(const CFaxRecord &record)
{
    // The zero padding keeps the width at eight digits: a word of 0x1A2B reads 00001A2B.
    return QString::asprintf("%08X", unsigned(ServerIdWord(record.m_ServerId)));
}

QString PagesSentText(const CFaxRecord &record, bool progress)
{
    // A refresh of a fax with a different status falls through to the plain counts at the end.
    if (progress && record.m_Status == FAX_STATUS_SENDING) {
        const int percent = int(record.m_ServerStatus[0]);
        const int phase = int(record.m_ServerStatus[1]);
        // A percentage above 0 takes precedence and the phase is then ignored. At 0 or below the
        // phase picks the text, and a phase outside 1 to 3 leaves the cell empty.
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
        // The string must take its values in this order: pages sent, percentage, total pages.
        return wformat(LoadString(IDS_PAGE_PROGRESS),
                       record.m_PageSended,
                       percent,
                       record.m_PageTotal);
    }
    return wformat(LoadString(IDS_PAGES_SENT), record.m_PageSended, record.m_PageTotal);
}

QString DialText(const CFaxRecord &record, bool progress)
{
    // A total of 0 or less counts as a manual dial during progress, and the text then carries the
    // task id. Without progress the same record shows its two counts.
    if (progress && record.m_DialTotal <= 0)
        return wformat(LoadString(IDS_MANUAL_DIAL), record.m_TaskId);
    return wformat(LoadString(IDS_DIALS), record.m_DialAlready, record.m_DialTotal);
}

namespace {

// What a column shows, independent of its position. Some values look alike but differ in
// FieldText: To falls back to the contact name while Receiver does not, and From prefers the
// contact name while Sender shows m_Sender alone.
enum class Field {
    Status,
    TaskId,
    Priority,
    Phone,
    To,
    PagesSent,
    Dial,
    Time,
    Remark,
    Issue,
    Server,
    Cid,
    From,
    Pages,
    Receiver,
    Sender,
    LineNumber,
};

// The fields of each list's columns, in column order.
QVector<Field> Fields(int listId)
{
    using F = Field;
    // The position within the braces is the column number that Cell receives: for IDC_LIST_RECV,
    // column 2 is From. Inserting a field shifts the columns after it.
    switch (listId) {
    case IDC_LIST_RECV:
        return {F::Status, F::Cid, F::From, F::Pages, F::Time, F::Remark, F::Server};
    case IDC_LIST_SEND:
        return {F::Status,
                F::TaskId,
                F::Priority,
                F::Phone,
                F::To,
                F::PagesSent,
                F::Dial,
                F::Time,
                F::Remark,
                F::Issue,
                F::Server};
    case IDC_LIST_DELT:
        return {F::Status,
                F::Phone,
                F::Receiver,
                F::Cid,
                F::Sender,
                F::Pages,
                F::Time,
                F::Remark,
                F::Issue,
                F::Server};
    case IDC_LIST_PUB_RECV:
        return {F::Status, F::Cid, F::From, F::Pages, F::Time, F::Remark, F::Server, F::LineNumber};
    case IDC_LIST_PUB_DELT:
        return {F::Status,
                F::Phone,
                F::Receiver,
                F::Cid,
                F::From,
                F::Pages,
                F::Time,
                F::Remark,
                F::Server};
    case IDC_LIST_FOLDER:
        return {F::Status, F::Cid, F::From, F::Receiver, F::Pages, F::Time, F::Remark, F::Server};
    default:
        return {};
    }
}

// Returns a reference to a static layout, so callers may keep it while they build a row and no
// vector is made per cell. An unknown list gets the empty layout.
const QVector<Field> &ListFields(int listId)
{
    static const QVector<Field> lists[] = {
        Fields(IDC_LIST_SEND),
        Fields(IDC_LIST_RECV),
        Fields(IDC_LIST_DELT),
        Fields(IDC_LIST_PUB_RECV),
        Fields(IDC_LIST_PUB_DELT),
        Fields(IDC_LIST_FOLDER),
    };
    static const QVector<Field> none;
    // ids[i] names the list whose fields stand in lists[i]. Both arrays must keep the same order
    // and length, because the loop is bounded by ids but reads from lists.
    static const int ids[] = {IDC_LIST_SEND,
                              IDC_LIST_RECV,
                              IDC_LIST_DELT,
                              IDC_LIST_PUB_RECV,
                              IDC_LIST_PUB_DELT,
                              IDC_LIST_FOLDER};
    for (size_t i = 0; i < std::size(ids); ++i) {
        if (ids[i] == listId)
            return lists[i];
    }
    return none;
}

QString FieldText(Field field, const CFaxRecord &r, const CLocalDateFormat &format, bool progress)
{
    switch (field) {
    case Field::Status:
        return StatusText(r.m_Status);
    case Field::TaskId:
        return QString::number(r.m_TaskId);
    case Field::Priority:
        return PriorityText(r.m_Priority);
    case Field::Phone:
        return r.m_Phone;
    case Field::To:
        return r.m_Receiver.isEmpty() ? r.m_ContactName : r.m_Receiver;
    case Field::PagesSent:
        return PagesSentText(r, progress);
    case Field::Dial:
        return DialText(r, progress);
    case Field::Time:
        return ShownTime(r, format);
    case Field::Remark:
        return r.m_Remark;
    case Field::Issue:
        return r.m_Issue;
    case Field::Server:
        return ServerText(r);
    case Field::Cid:
        return r.m_Cid;
    case Field::From:
        return r.m_ContactName.isEmpty() ? r.m_Sender : r.m_ContactName;
    case Field::Pages:
        return QString::number(r.m_PageTotal);
    case Field::Receiver:
        return r.m_Receiver;
    case Field::Sender:
        return r.m_Sender;
    case Field::LineNumber:
        // No line number is kept with a record; the column shows 0.
        return u"0"_qs;
    }
    // Every case above returns, so this serves a value outside the enumerators. Without a default
    // label, compilers can warn when a new Field has no case.
    return QString();
}

} // namespace

QStringList Cells(int listId, const CFaxRecord &r, const CLocalDateFormat &format, bool progress)
{
    QStringList cells;
    const QVector<Field> &fields = ListFields(listId);
    cells.reserve(fields.size());
    // For an unknown list there are no fields, so the loop does not run and the row is empty.
    for (Field field : fields)
        cells.append(FieldText(field, r, format, progress));
    return cells;
}

QString Cell(
    int listId, const CFaxRecord &record, int column, const CLocalDateFormat &format, bool progress)
{
    const QVector<Field> &fields = ListFields(listId);
    // This also covers an unknown list: its layout has size 0, so even column 0 is refused.
    if (column < 0 || column >= fields.size())
        return QString();
    return FieldText(fields[column], record, format, progress);
}

QString FileNameSafe(const QString &text)
{
    QString out = text;
    // Characters are replaced one for one in the copy, so the length stays the same: "a/b:c"
    // becomes "a_b_c".
    for (QChar &c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    return out;
}

QString RecordingFileName(const CFaxRecord &r, const COleDateTime &now)
{
    // The two-digit fields make names sort by time: 5 March 2024, 09:07:02 starts with
    // 20240305090702. The three record texts pass through FileNameSafe one by one, so a slash in a
    // receiver's name cannot turn part of the name into a folder.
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
