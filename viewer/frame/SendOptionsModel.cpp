/*
 * Moves the send options between the fax header and plain control values. The constructor sets
 * usable defaults, Open overlays what the header holds, Validate checks the edited values, and
 * Apply writes them back. SaveDefaults reads the header and not the controls, so it must come
 * after Apply to store the new choices. Schedules travel as 16-byte date fields, where all zeros
 * stand for a schedule that is switched off.
 */
#include "SendOptionsModel.h"

#include "viewer/core/FaxSendParams.h"

#include "common/IniFile.h"
#include "platform/text/Utf16Field.h"
#include "platform/text/WFormat.h"
#include "platform/ui/StringTable.h"

#include <algorithm>

using namespace FaxHeaderField;

namespace {

const QDateTime &Earliest()
{
    static const QDateTime earliest(QDate(2000, 1, 1), QTime(0, 0));
    return earliest;
}

} // namespace

CSendOptionsModel::CSendOptionsModel(const QDateTime &now)
{
    // A clock set before 2000 is lifted to the earliest date; the cancel date below is derived
    // from the result.
    const QDateTime start = std::max(now, Earliest());
    m_startDate = start.date();
    // Rebuilding the time from three parts drops the milliseconds, which ReadTime and WriteTime do
    // not carry either.
    m_startTime = QTime(start.time().hour(), start.time().minute(), start.time().second());
    // One day after the start at the same time, so switching both boxes on with the defaults
    // passes the order check in Validate.
    m_cancelDate = m_startDate.addDays(1);
    m_cancelTime = m_startTime;
    m_windowFrom = QTime(9, 0);
    m_windowTo = QTime(18, 0);
}

QDateTime CSendOptionsModel::ReadTime(const FAX_HEADER &header, size_t offset)
{
    // The field is a run of 16-bit little-endian words: year at 0, month at 2, day of the week at
    // 4, day at 6, then hour, minute and second from 8. The day of the week is skipped because the
    // date already determines it.
    const unsigned char *p = header.bytes + offset;
    const QDate date(ReadLE16(p), ReadLE16(p + 2), ReadLE16(p + 6));
    const QTime time(ReadLE16(p + 8), ReadLE16(p + 10), ReadLE16(p + 12));
    // A zeroed field has month 0 and day 0, which is no valid date, so a cleared schedule reads
    // back as invalid without a flag of its own.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

void CSendOptionsModel::WriteTime(FAX_HEADER *header, size_t offset, const QDateTime &time)
{
    unsigned char *p = header->bytes + offset;
    // Clearing first serves both cases: an invalid time leaves the field all zero, and a valid one
    // leaves no old milliseconds in the last word, which is not written below.
    std::fill(p, p + SystemTime, 0);
    if (!time.isValid())
        return;
    WriteLE16(p, uint16_t(time.date().year()));
    WriteLE16(p + 2, uint16_t(time.date().month()));
    WriteLE16(p + 4, uint16_t(time.date().dayOfWeek() % 7)); // Sunday is 0
    WriteLE16(p + 6, uint16_t(time.date().day()));
    WriteLE16(p + 8, uint16_t(time.time().hour()));
    WriteLE16(p + 10, uint16_t(time.time().minute()));
    WriteLE16(p + 12, uint16_t(time.time().second()));
}

void CSendOptionsModel::Open(const FAX_HEADER &header, const QDateTime &now)
{
    // A sidecar may hold any 32-bit value: clamp before the step down, so INT_MIN cannot wrap.
    m_nPriority = std::clamp(CFaxSendParams::Int(header, Priority), 1, 4) - 1;
    // The header counts from 1 and the control from 0: a stored 2 gives index 1, while a missing 0
    // is raised to 1 and gives index 0.
    m_nQuality = std::clamp(CFaxSendParams::Int(header, FaxQuality), 1, 2) - 1;

    const QDateTime from = ReadTime(header, TimeLimitStart);
    const QDateTime to = ReadTime(header, TimeLimitEnd);
    // Both ends must be real and in order, otherwise the box is clear and the times keep their
    // earlier values. The comparison includes the dates, which works for windows written by Apply
    // because it gives both ends the same day.
    m_bWindow = from.isValid() && to.isValid() && to > from;
    if (m_bWindow) {
        m_windowFrom = from.time();
        m_windowTo = to.time();
    }
    const QDateTime plan = ReadTime(header, DateTimePlan);
    // A plan at exactly `now` counts as past. The date and time controls then keep what they had,
    // so ticking the box starts from those values.
    m_bStart = plan.isValid() && plan > now;
    if (m_bStart) {
        m_startDate = plan.date();
        m_startTime = plan.time();
    }
    const QDateTime stop = ReadTime(header, DateTimeStop);
    m_bCancel = stop.isValid() && stop > now;
    if (m_bCancel) {
        m_cancelDate = stop.date();
        m_cancelTime = stop.time();
    }
    // The retry count and interval are taken unchecked, so a stored value out of range shows up in
    // the control and is caught by Validate.
    m_nRetry = CFaxSendParams::Int(header, DialTotal);
    m_nInterval = CFaxSendParams::Int(header, DialRetryTime);
    m_bDisableHeader = CFaxSendParams::Int(header, DisableSvrHeader) != 0;
    m_bDisablePrefix = CFaxSendParams::Int(header, DisableDialPrefix) != 0;
}

// The checks stop at the first failure, so the error describes one control at a time. It is left
// untouched when all of them pass.
bool CSendOptionsModel::Validate(Error *error) const
{
    if (m_nRetry < MinRetry || m_nRetry > MaxRetry) {
        *error = {wformat(LoadString(IDS_RANGE), MinRetry, MaxRetry), 2049};
        return false;
    }
    if (m_nInterval < MinInterval || m_nInterval > MaxInterval) {
        *error = {wformat(LoadString(IDS_RANGE), MinInterval, MaxInterval), 2050};
        return false;
    }
    // A window that ends before it starts, or a fax cancelled before it starts, would never
    // be sent.
    if (m_bWindow && m_windowTo <= m_windowFrom) {
        *error = {LoadString(IDS_WINDOW_ORDER), 2043};
        return false;
    }
    // Compared only when both boxes are on. Equal times fail too: a start at 10:00 and a cancel at
    // 10:00 on the same day are refused, one second later passes.
    if (m_bCancel && m_bStart
        && QDateTime(m_cancelDate, m_cancelTime) <= QDateTime(m_startDate, m_startTime)) {
        *error = {LoadString(IDS_CANCEL_ORDER), 2037};
        return false;
    }
    return true;
}

// Nothing is checked or clamped here, so Validate has to succeed first.
void CSendOptionsModel::Apply(FAX_HEADER *header, const QDate &today) const
{
    CFaxSendParams::SetInt(header, Priority, m_nPriority + 1);
    CFaxSendParams::SetInt(header, FaxQuality, m_nQuality + 1);
    // A clear box hands over an invalid time, which WriteTime turns into zeros; an old plan in the
    // header is thus erased and not merely ignored.
    WriteTime(header, DateTimePlan, m_bStart ? QDateTime(m_startDate, m_startTime) : QDateTime());
    WriteTime(header, DateTimeStop, m_bCancel ? QDateTime(m_cancelDate, m_cancelTime) : QDateTime());
    // Only the time of day was chosen. Using one date for both ends keeps 9:00 to 18:00 in order
    // when Open compares them again.
    WriteTime(header, TimeLimitStart, m_bWindow ? QDateTime(today, m_windowFrom) : QDateTime());
    WriteTime(header, TimeLimitEnd, m_bWindow ? QDateTime(today, m_windowTo) : QDateTime());
    CFaxSendParams::SetInt(header, DialTotal, m_nRetry);
    CFaxSendParams::SetInt(header, DialRetryTime, m_nInterval);
    CFaxSendParams::SetInt(header, DisableSvrHeader, m_bDisableHeader ? 1 : 0);
    CFaxSendParams::SetInt(header, DisableDialPrefix, m_bDisablePrefix ? 1 : 0);
}

bool CSendOptionsModel::SaveDefaults(const QString &iniPath, const FAX_HEADER &header) const
{
    CIniFile ini;
    ini.SetPathName(iniPath);
    const QString section = QStringLiteral("SendFaxOptions");
    bool ok = ini.WriteInt(section, u"DialTotal", CFaxSendParams::Int(header, DialTotal));
    // The write stands before "&& ok" so that it runs even after an earlier key failed. Swapping
    // the operands would skip the remaining keys after the first failure.
    ok = ini.WriteInt(section, u"DialRetryTime", CFaxSendParams::Int(header, DialRetryTime)) && ok;
    ok = ini.WriteBool(section,
                       u"DisablePageHeader",
                       CFaxSendParams::Int(header, DisableSvrHeader) != 0)
         && ok;
    ok = ini.WriteBool(section,
                       u"DisableDialPrefix",
                       CFaxSendParams::Int(header, DisableDialPrefix) != 0)
         && ok;
    ok = ini.WriteInt(section, u"TaskPriority", CFaxSendParams::Int(header, Priority)) && ok;
    ok = ini.WriteInt(section, u"FaxQuality", CFaxSendParams::Int(header, FaxQuality)) && ok;
    return ok;
}
