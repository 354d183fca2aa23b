/*
 * Implements a date and time as a count of seconds from 1899-12-30 00:00:00, negative before it,
 * together with a status. Setting and parsing check the fields and turn them into that count
 * through DaysFromCivil; the getters and Format split it again with FloorDiv and CivilFromDays.
 * Those two helpers count days from 1970-01-01, so kZeroDay is subtracted on the way in and added
 * on the way out. Valid values run from year 100 to 9999. The getters don't look at the status,
 * while Format and AddSeconds do.
 */
#include "platform/db/OleDateTime.h"

#include <QDateTime>

namespace {

// 1899-12-30 is this many days before 1970-01-01.
constexpr int64_t kZeroDay = -25569;
constexpr int64_t kMinSeconds = (-657434 + 0) * int64_t(86400); // 0100-01-01
constexpr int64_t kMaxSeconds = 2958466 * int64_t(86400) - 1;   // 9999-12-31 23:59:59

bool IsLeap(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must be 1 to 12, as it indexes the table; SetDateTime tests the month before it calls this.
int DaysInMonth(int64_t y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Rounds down where C++ division rounds toward zero, so times before the zero day fall on the
// right day: -1 / 86400 gives 0, but one second before zero belongs to day -1. `b` must not be 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

const char *const kDayNames[]
    = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const kMonthNames[] = {"January",
                                   "February",
                                   "March",
                                   "April",
                                   "May",
                                   "June",
                                   "July",
                                   "August",
                                   "September",
                                   "October",
                                   "November",
                                   "December"};

} // namespace

// Days from 1970-01-01 to a date of the Gregorian calendar. The year is taken to begin in March,
// which puts the leap day at its end, and is split into eras of 400 years, each 146097 days long.
// For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468
// is 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March = 0, and (153 * month + 2) / 5 gives the days before each: 31 for
    // April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March years and eras. Day 0 becomes 719468, thus era
// 4 and doe 135080, which leads back to yoe 369, doy 306 and mp 10: January 1, with the year
// raised from 1969 to 1970.
void CivilFromDays(int64_t z, int64_t &year, unsigned &month, unsigned &day)
{
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days gathered so far before dividing by 365, so the last day of a leap
    // year doesn't slip into the next one.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March year that began before them, hence the extra 1.
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2);
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime COleDateTime::GetCurrentTime()
{
    // Local time, read once, so that date and time can't come from different sides of midnight.
    // Fractions of a second are dropped.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return COleDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

COleDateTime COleDateTime::Null()
{
    COleDateTime d;
    d.m_status = null;
    return d;
}

COleDateTime COleDateTime::Invalid()
{
    COleDateTime d;
    d.m_status = invalid;
    return d;
}

bool COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The month is tested before DaysInMonth uses it. On failure the old value is not kept: the
    // seconds go to 0 and the status to invalid.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59
        || second < 0 || second > 59) {
        m_seconds = 0;
        m_status = invalid;
        return false;
    }
    const int64_t days
        = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kZeroDay;
    // `days` is 64-bit, so the product is computed in 64 bits; around the year 9999 it is far
    // beyond the range of an int.
    m_seconds = days * 86400 + hour * 3600 + minute * 60 + second;
    m_status = valid;
    return true;
}

bool COleDateTime::ParseDateTime(QStringView text)
{
    const QStringView t = text.trimmed();
    // A text with only a time keeps this date, the zero day, so "14:30:00" gives 52200 seconds.
    int v[6] = {1899, 12, 30, 0, 0, 0};
    // Reads exactly `len` ASCII digits at `pos`, and writes `out` only if all of them are there;
    // signs and blanks are refused.
    auto num = [&](int pos, int len, int &out) {
        if (pos + len > t.size())
            return false;
        int n = 0;
        for (int i = 0; i < len; ++i) {
            const QChar c = t[pos + i];
            if (c < u'0' || c > u'9')
                return false;
            n = n * 10 + (c.unicode() - u'0');
        }
        out = n;
        return true;
    };
    bool ok = false;
    // The length selects the form: 8 for a time, 10 for a date, 16 for a date with hours and
    // minutes, 19 with seconds too. Other lengths, such as a text with fractions of a second, are
    // invalid.
    if (t.size() == 8 && t[2] == u':' && t[5] == u':') {
        ok = num(0, 2, v[3]) && num(3, 2, v[4]) && num(6, 2, v[5]);
    } else if (t.size() >= 10 && t[4] == u'-' && t[7] == u'-') {
        ok = num(0, 4, v[0]) && num(5, 2, v[1]) && num(8, 2, v[2]);
        if (ok && t.size() == 19)
            ok = (t[10] == u' ' || t[10] == u'T') && t[13] == u':' && t[16] == u':'
                 && num(11, 2, v[3]) && num(14, 2, v[4]) && num(17, 2, v[5]);
        else if (ok && t.size() == 16)
            ok = (t[10] == u' ' || t[10] == u'T') && t[13] == u':' && num(11, 2, v[3])
                 && num(14, 2, v[4]);
        else if (t.size() != 10)
            ok = false;
    }
    if (!ok) {
        m_seconds = 0;
        m_status = invalid;
        return false;
    }
    // Only the shape has been checked so far; SetDateTime refuses values out of range, such as
    // 2023-02-30.
    return SetDateTime(v[0], v[1], v[2], v[3], v[4], v[5]);
}

COleDateTime COleDateTime::FromSecondsFromZero(int64_t seconds)
{
    COleDateTime d;
    d.m_seconds = seconds;
    // An out-of-range count is kept but marked invalid. AddSeconds then ignores the object, so
    // adding the opposite amount doesn't bring it back.
    d.m_status = seconds < kMinSeconds || seconds > kMaxSeconds ? invalid : valid;
    return d;
}

void COleDateTime::AddSeconds(int64_t seconds)
{
    if (m_status != valid)
        return;
    *this = FromSecondsFromZero(m_seconds + seconds);
}

int COleDateTime::GetYear() const
{
    int64_t y;
    unsigned m, d;
    CivilFromDays(FloorDiv(m_seconds, 86400) + kZeroDay, y, m, d);
    return static_cast<int>(y);
}

int COleDateTime::GetMonth() const
{
    int64_t y;
    unsigned m, d;
    CivilFromDays(FloorDiv(m_seconds, 86400) + kZeroDay, y, m, d);
    return static_cast<int>(m);
}

int COleDateTime::GetDay() const
{
    int64_t y;
    unsigned m, d;
    CivilFromDays(FloorDiv(m_seconds, 86400) + kZeroDay, y, m, d);
    return static_cast<int>(d);
}

int COleDateTime::GetHour() const
{
    // Subtracting the floored day leaves 0 to 86399 even before the zero day: -64800 lies in day
    // -1 and leaves 21600, which is 6 o'clock on 1899-12-29.
    return static_cast<int>((m_seconds - FloorDiv(m_seconds, 86400) * 86400) / 3600);
}

int COleDateTime::GetMinute() const
{
    return static_cast<int>((m_seconds - FloorDiv(m_seconds, 86400) * 86400) % 3600 / 60);
}

int COleDateTime::GetSecond() const
{
    return static_cast<int>((m_seconds - FloorDiv(m_seconds, 86400) * 86400) % 60);
}

int COleDateTime::GetDayOfWeek() const
{
    // 1970-01-01 was a Thursday (index 4 from Sunday).
    const int64_t days = FloorDiv(m_seconds, 86400) + kZeroDay;
    // Returns 1 for Sunday to 7 for Saturday. The added 7 offsets the negative remainder of days
    // before 1970: for day -25569 it is -5, and (-5 + 7 + 4) % 7 + 1 gives 7, a Saturday.
    return static_cast<int>(((days % 7) + 7 + 4) % 7) + 1;
}

QString COleDateTime::Format(QStringView format) const
{
    if (m_status != valid)
        return QString();
    if (format == u"%Y-%m-%d %H:%M:%S") {
        // The form every stored date takes: written directly, it is read and written for
        // every date of every row.
        const int64_t seconds = m_seconds - FloorDiv(m_seconds, 86400) * 86400;
        int64_t y;
        unsigned mo, d;
        CivilFromDays(FloorDiv(m_seconds, 86400) + kZeroDay, y, mo, d);
        // Seven two-digit parts, the year split into two: 2024 becomes 20 and 24. A valid year has
        // at most four digits, so each part fits in two.
        const unsigned parts[] = {unsigned(y) / 100,
                                  unsigned(y) % 100,
                                  mo,
                                  d,
                                  unsigned(seconds / 3600),
                                  unsigned(seconds / 60 % 60),
                                  unsigned(seconds % 60)};
        static const char16_t separators[] = {0, 0, u'-', u'-', u' ', u':', u':'};
        // 14 digits and 5 separators fill the 19 characters exactly. The buffer starts
        // uninitialized, so a change to the parts or separators must change this size too.
        QString out(19, Qt::Uninitialized);
        QChar *p = out.data();
        for (int i = 0; i < 7; ++i) {
            if (i > 1)
                *p++ = QChar(separators[i]);
            *p++ = QChar(char16_t(u'0' + parts[i] / 10));
            *p++ = QChar(char16_t(u'0' + parts[i] % 10));
        }
        return out;
    }
    const int year = GetYear(), month = GetMonth(), day = GetDay();
    const int hour = GetHour(), minute = GetMinute(), second = GetSecond();
    const int dow = GetDayOfWeek() - 1;
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A lone percent sign at the end of the format is copied as it is.
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        QChar f = format[++i];
        bool noPad = false;
        // A '#' after the percent sign drops the leading zeros: on March 5, %m gives "03" and %#m
        // gives "3".
        if (f == u'#' && i + 1 < format.size()) {
            noPad = true;
            f = format[++i];
        }
        auto two = [&](int v) { out += noPad ? QString::number(v) : QString::asprintf("%02d", v); };
        switch (f.unicode()) {
        case u'Y':
            out += noPad ? QString::number(year) : QString::asprintf("%04d", year);
            break;
        case u'y':
            two(year % 100);
            break;
        case u'm':
            two(month);
            break;
        case u'd':
            two(day);
            break;
        case u'H':
            two(hour);
            break;
        case u'I':
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            two(hour % 12 == 0 ? 12 : hour % 12);
            break;
        case u'M':
            two(minute);
            break;
        case u'S':
            two(second);
            break;
        case u'p':
            out += hour < 12 ? u"AM" : u"PM";
            break;
        case u'j': {
            // Day of the year, counted from 1: March 1 is 61 in a leap year and 60 otherwise.
            const int64_t doy
                = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day))
                  - DaysFromCivil(year, 1, 1) + 1;
            out += noPad ? QString::number(doy) : QString::asprintf("%03d", int(doy));
            break;
        }
        case u'a':
            out += QString::fromLatin1(kDayNames[dow], 3);
            break;
        case u'A':
            out += QString::fromLatin1(kDayNames[dow]);
            break;
        case u'b':
            out += QString::fromLatin1(kMonthNames[month - 1], 3);
            break;
        case u'B':
            out += QString::fromLatin1(kMonthNames[month - 1]);
            break;
        case u'c':
            // This and the next two cases call Format with a fixed pattern that holds none of the
            // three letters, so the recursion ends after one level. The '#' flag isn't passed on.
            out += Format(u"%m/%d/%y %H:%M:%S");
            break;
        case u'x':
            out += Format(u"%m/%d/%y");
            break;
        case u'X':
            out += Format(u"%H:%M:%S");
            break;
        case u'%':
            out += u'%';
            break;
        default:
            // An unknown letter stays in the output behind its percent sign; a '#' between them is
            // lost.
            out += u'%';
            out += f;
            break;
        }
    }
    return out;
}
