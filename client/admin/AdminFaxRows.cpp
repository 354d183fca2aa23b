/*
 * Turns the raw bytes of a fax record into the texts of two lists, history and queue. Small
 * readers take numbers, dates and UTF-16 texts from fixed offsets, and the cell functions format
 * them in column order. Each header function gives the titles and widths for the cell function of
 * the same list, so a column added, removed or moved in one must change in the other. Values that
 * cannot be read as a date or named by a text become empty cells, which keeps the columns in
 * place.
 */
#include "AdminFaxRows.h"

#include "client/session/CmdRecords.h"
#include "platform/text/Utf16Field.h"
#include "platform/ui/StringTable.h"

#include <QDateTime>

namespace AdminFaxRows {

namespace {

// The status and priority texts of the fax lists.
constexpr UINT kStatusFirst = 53800;
// The value is added to the base, so priority 1 is text 53821 and the base itself is never loaded.
constexpr UINT kPriorityFirst = 53820;

QString StatusText(int status)
{
    // Status 1 to 15 maps to texts 53801 to 53815; any other value gives an empty cell rather than
    // an unrelated string.
    return status >= 1 && status <= 15 ? LoadString(kStatusFirst + UINT(status)) : QString();
}

QString PriorityText(int priority)
{
    return priority >= 1 && priority <= 4 ? LoadString(kPriorityFirst + UINT(priority)) : QString();
}

int32_t Int(const FAX_HEADER &r, size_t offset)
{
    // The cast keeps the sign: bytes FF FF FF FF read as -1, which QueuePriority relies on to see
    // negative priorities.
    return int32_t(ReadLE32(r.bytes + offset));
}

QString Hex(uint32_t value)
{
    // Padded to eight digits, so 0x1A2B shows as 00001A2B.
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// A date of the record; invalid when the bytes are no date.
QDateTime When(const FAX_HEADER &r, size_t offset)
{
    const unsigned char *p = r.bytes + offset;
    SYSTEMTIME t;
    t.wYear = ReadLE16(p);
    // The fields are 16-bit in SYSTEMTIME order. Bytes 4 and 5, the day of the week, are passed
    // over, as are the milliseconds at the end.
    t.wMonth = ReadLE16(p + 2);
    t.wDay = ReadLE16(p + 6);
    t.wHour = ReadLE16(p + 8);
    t.wMinute = ReadLE16(p + 10);
    t.wSecond = ReadLE16(p + 12);
    if (!IsValidSystemTime(t))
        return QDateTime();
    return QDateTime(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond));
}

QString DateText(const QDateTime &when, const QLocale &locale)
{
    return when.isValid() ? locale.toString(when, QLocale::ShortFormat) : QString();
}

QString Title(UINT id, int width, const char *more = "")
{
    // Gives "title,width"; the addition goes before the comma, so the last history column reads as
    // its title, "(bps)" and ",65".
    return LoadString(id) + QLatin1String(more) + QLatin1Char(',') + QString::number(width);
}

} // namespace

// The size is in bytes, two for each UTF-16 unit.
QString FieldText(const FAX_HEADER &record, size_t offset, size_t bytes)
{
    const QString text = ReadUtf16Field(record.bytes + offset, bytes);
    // A text that fills its field has no room for a terminator and is taken as no text: a 64-byte
    // field holds at most 31 units.
    return qsizetype(text.size()) >= qsizetype(bytes / 2) ? QString() : text;
}

uint32_t TaskId(const FAX_HEADER &record)
{
    return ReadLE32(record.bytes + FaxHeaderField::TaskId);
}

uint32_t ServerId(const FAX_HEADER &record)
{
    return ReadLE32(record.bytes + FaxHeaderField::ServerId);
}

int Status(const FAX_HEADER &record)
{
    return Int(record, FaxHeaderField::Status);
}

QString FilterNumber(const FAX_HEADER &record)
{
    using namespace FaxHeaderField;
    // The first text that is not empty wins, and a field without a terminator counts as empty, so
    // the search goes on past it.
    QString number = FieldText(record, Phone, ShortText);
    if (number.isEmpty())
        number = FieldText(record, Cid, ShortText);
    if (number.isEmpty())
        number = FieldText(record, Sender, ShortText);
    return number;
}

// Maps the stored priority to the one shown: -1 gives 2, 9 gives 4, 2 to 4 give 1, and 0 and 1
// stay. PriorityText has no text for 0, so that cell is empty.
int QueuePriority(int priority)
{
    if (priority < 0)
        return 2;
    if (priority > 4)
        return 4;
    return priority >= 2 ? 1 : priority;
}

QString HistoryHeader()
{
    const QStringList titles = {Title(52498, 40),
                                Title(52465, 80),
                                Title(52454, 80),
                                Title(52464, 100),
                                Title(52472, 127),
                                Title(52500, 65),
                                Title(52452, 65),
                                Title(52457, 140),
                                Title(52462, 60),
                                Title(52490, 60),
                                Title(52488, 60),
                                Title(52477, 40),
                                Title(52499, 65, "(bps)")};
    // This list ends with a semicolon after the last column; the queue's does not.
    return titles.join(QLatin1Char(';')) + QLatin1Char(';');
}

QString QueueHeader()
{
    const QStringList titles = {Title(52488, 60),
                                Title(52462, 60),
                                Title(52490, 60),
                                Title(52463, 55) + QLatin1String(",1"),
                                Title(52464, 90),
                                Title(52465, 60),
                                Title(52454, 60),
                                Title(52467, 65),
                                Title(52468, 110),
                                Title(52457, 100)};
    return titles.join(QLatin1Char(';'));
}

QStringList HistoryCells(const FAX_HEADER &r, const QLocale &locale)
{
    using namespace FaxHeaderField;
    const int status = Status(r);
    // Unlike FilterNumber this does not fall back to the sender, which has its own column here.
    QString number = FieldText(r, Phone, ShortText);
    if (number.isEmpty())
        number = FieldText(r, Cid, ShortText);
    return {LoadString(status >= 1 && status <= 10 ? 52496 : 52497),
            FieldText(r, Receiver, ShortText),
            FieldText(r, Sender, ShortText),
            number,
            DateText(When(r, DateTime), locale),
            QString::number(Int(r, SpendTime)),
            StatusText(status),
            FieldText(r, Remark, RemarkText),
            QString::number(TaskId(r)),
            Hex(ReadLE32(r.bytes + Spare)),
            Hex(ServerId(r)),
            QString::number(Int(r, ServerStatus3)),
            QString::number(Int(r, 940))};
}

QStringList QueueCells(const FAX_HEADER &r, const QLocale &locale)
{
    using namespace FaxHeaderField;
    const QDateTime when = When(r, DateTime);
    const QDateTime plan = When(r, DateTimePlan);
    // Shows the later of the two dates, or the one that is valid. A plan for 18:00 on a record of
    // 09:00 shows 18:00; with neither valid the cell is empty.
    const QDateTime shown = plan.isValid() && (!when.isValid() || plan > when) ? plan : when;
    return {Hex(ServerId(r)),
            QString::number(TaskId(r)),
            Hex(ReadLE32(r.bytes + Spare)),
            PriorityText(QueuePriority(Int(r, Priority))),
            FieldText(r, Phone, ShortText),
            FieldText(r, Receiver, ShortText),
            FieldText(r, Sender, ShortText),
            QStringLiteral("%1/%2").arg(Int(r, DialAlready)).arg(Int(r, DialTotal)),
            DateText(shown, locale),
            FieldText(r, Remark, RemarkText)};
}

QString FaxFileServerPath(const QString &fileId)
{
    // Four pairs of characters are needed below; a shorter id has no path.
    if (fileId.size() < 8)
        return QString();
    // "12345678" gives $STG_DIR$FaxFiles\12\34\56\78.tif, and characters after the eighth are
    // ignored. $STG_DIR$ stays in the result as it stands. All four parts go in with one arg call,
    // so a percent sign in the id is not taken for a placeholder.
    return QStringLiteral("$STG_DIR$FaxFiles\\%1\\%2\\%3\\%4.tif")
        .arg(fileId.mid(0, 2), fileId.mid(2, 2), fileId.mid(4, 2), fileId.mid(6, 2));
}

} // namespace AdminFaxRows
