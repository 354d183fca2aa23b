#pragma once

#include <QString>
#include <QStringList>

class CFaxRecord;
class CLocalDateFormat;
class COleDateTime;

// How a fax record reads in the rows of the fax lists: pure functions over a record, with the
// client's string table for the texts and the user's locale for dates.
namespace FaxRowTexts {

QString StatusText(int status);
QString PriorityText(int priority);

// The plan time when it is valid and later than DATE_TIME (a scheduled fax), else DATE_TIME.
QString ShownTime(const CFaxRecord &record, const CLocalDateFormat &format);
// "%08X" of the 32-bit SERVER_ID.
QString ServerText(const CFaxRecord &record);

// The outbox's "Page(s) Sent" and "Dial attempt(s)": with progress the live texts of a
// refresh (dialling, connecting, training, page percentage; the manual dial), else the counts.
QString PagesSentText(const CFaxRecord &record, bool progress);
QString DialText(const CFaxRecord &record, bool progress);

// Every cell of the record's row in the list (status text first); the display name must be
// set already. Empty for a list that is none of the six.
QStringList Cells(int listId,
                  const CFaxRecord &record,
                  const CLocalDateFormat &format,
                  bool progress);

// One cell of that row; empty for a column the list does not have.
QString Cell(int listId,
             const CFaxRecord &record,
             int column,
             const CLocalDateFormat &format,
             bool progress);

// A text as it may stand in a file name: path separators, characters that other file
// systems refuse and control characters become '_'.
QString FileNameSafe(const QString &text);
// "%d%02d%02d%02d%02d%02d %s〈%s〉(%d-%s).wav": the time, RECEIVER, PHONE, DIAL_ALREADY and
// ISSUE of a finished recording of a fax being sent.
QString RecordingFileName(const CFaxRecord &record, const COleDateTime &now);

} // namespace FaxRowTexts
