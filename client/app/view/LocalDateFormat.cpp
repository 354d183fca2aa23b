/*
 * Formats dates by splitting the locale's date and time patterns into tokens once and replaying
 * those tokens for each date. The constructor reads the patterns and names, Compile does the
 * splitting, and Append writes the tokens for one date. When Compile meets a pattern it does not
 * handle, m_fast stays false and Format passes the same patterns to QLocale instead. The members
 * are filled in the constructor and not changed by Format.
 */
#include "client/app/view/LocalDateFormat.h"

#include "platform/db/OleDateTime.h"

#include <QDate>
#include <QTime>

CLocalDateFormat::CLocalDateFormat(const QLocale &locale)
    : m_locale(locale)
    , m_datePattern(locale.dateFormat(QLocale::ShortFormat))
    , m_timePattern(locale.timeFormat(QLocale::LongFormat))
{
    // The long time format is the one with seconds; its time-zone field means nothing for a
    // local time without a zone.
    m_timePattern.remove(u't');
    // Removing the zone can leave a blank behind: "HH:mm:ss t" becomes "HH:mm:ss " and is trimmed
    // to "HH:mm:ss".
    m_timePattern = m_timePattern.trimmed();
    // QLocale counts months and days from 1 but the lists start at 0, so Append subtracts 1 when
    // it reads them.
    for (int i = 1; i <= 12; ++i) {
        m_shortMonths.append(locale.monthName(i, QLocale::ShortFormat));
        m_longMonths.append(locale.monthName(i, QLocale::LongFormat));
    }
    for (int i = 1; i <= 7; ++i) {
        m_shortDays.append(locale.dayName(i, QLocale::ShortFormat));
        m_longDays.append(locale.dayName(i, QLocale::LongFormat));
    }
    // Append writes numbers with QString::number, which yields 0-9, hence the digit test. If the
    // date pattern fails, the time pattern is not compiled at all; Format does not read the tokens
    // then.
    m_fast = locale.zeroDigit() == u"0"_qs && Compile(m_datePattern, &m_date)
             && Compile(m_timePattern, &m_time);
    // An AM/PM field may come after the hour, so the hour's form can be settled only once the
    // whole time pattern is known.
    for (const Token &t : m_time)
        m_twelveHour |= t.field == u'a';
}

// Splits a pattern into field and literal tokens: "dd/MM/yyyy" gives d with width 2, "/", M with
// width 2, "/" and y with width 4. On false the tokens may be incomplete and must not be used.
bool CLocalDateFormat::Compile(const QString &pattern, QVector<Token> *tokens)
{
    tokens->clear();
    const QStringView p(pattern);
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        if (c == u'\'') {
            // Quoted text; '' stands for one quote.
            Token t;
            qsizetype j = i + 1;
            if (j < p.size() && p[j] == u'\'') {
                t.text = u"'"_qs;
                i = j + 1;
            } else {
                // Within quotes a doubled quote is one quote character: 'o''clock' yields o'clock.
                while (j < p.size()) {
                    if (p[j] == u'\'' && j + 1 < p.size() && p[j + 1] == u'\'') {
                        t.text += u'\'';
                        j += 2;
                    } else if (p[j] == u'\'') {
                        break;
                    } else {
                        t.text += p[j++];
                    }
                }
                // Steps over the closing quote. If there is none, j is at the end of the pattern
                // and i lands past it, which ends the loop.
                i = j + 1;
            }
            tokens->append(t);
            continue;
        }
        // The length of a run of one character selects the form of the field, as in d, dd, ddd and
        // dddd.
        qsizetype run = 1;
        while (i + run < p.size() && p[i + run] == c)
            ++run;
        Token t;
        switch (c.unicode()) {
        case u'd':
        case u'M':
            if (run > 4)
                return false;
            t.field = c.unicode();
            t.width = int(run);
            break;
        case u'h':
        case u'H':
        case u'm':
        case u's':
            if (run > 2)
                return false; // names of days and months
            t.field = c.unicode();
            t.width = int(run);
            break;
        case u'y':
            if (run != 2 && run != 4)
                return false;
            t.field = u'y';
            t.width = int(run);
            break;
        case u'A':
        case u'a':
            // "AP", "ap", "A" and "a" alike: the locale's AM/PM text.
            t.field = u'a';
            // For this field the width is a flag, not a length: 1 asks for upper case, 0 for lower
            // case.
            t.width = c == u'A' ? 1 : 0;
            // The P belongs to the field. Left in place, it would be read next as an unknown Latin
            // letter and reject the pattern.
            if (i + run < p.size() && (p[i + run] == u'P' || p[i + run] == u'p'))
                ++run;
            break;
        default:
            // Qt's fields are Latin letters; other scripts' letters are text.
            if (c.unicode() < 0x80 && c.isLetter())
                return false;
            t.text = p.mid(i, run).toString();
            break;
        }
        tokens->append(t);
        i += run;
    }
    return true;
}

void CLocalDateFormat::Append(QString *out,
                              const QVector<Token> &tokens,
                              const COleDateTime &when) const
{
    // Pads to two digits at most: 7 becomes "07" with width 2 and "7" with width 1.
    auto number = [out](int value, int width) {
        if (width == 2 && value < 10)
            out->append(u'0');
        out->append(QString::number(value));
    };
    for (const Token &t : tokens) {
        switch (t.field) {
        case 0:
            out->append(t.text);
            break;
        case u'd':
            if (t.width <= 2) {
                number(when.GetDay(), t.width);
            } else {
                // COleDateTime counts from Sunday (1), QLocale from Monday (1).
                const int day = (when.GetDayOfWeek() + 5) % 7 + 1;
                // Sunday gives (1 + 5) % 7 + 1 = 7, so index 6; Monday gives (2 + 5) % 7 + 1 = 1,
                // so index 0.
                out->append(t.width == 3 ? m_shortDays[day - 1] : m_longDays[day - 1]);
            }
            break;
        case u'M':
            if (t.width <= 2)
                number(when.GetMonth(), t.width);
            else
                out->append(t.width == 3 ? m_shortMonths[when.GetMonth() - 1]
                                         : m_longMonths[when.GetMonth() - 1]);
            break;
        case u'y':
            // 2005 becomes "05" with two digits; with four, a year such as 987 is filled up to
            // "0987".
            if (t.width == 2)
                number(when.GetYear() % 100, 2);
            else
                out->append(QString::number(when.GetYear()).rightJustified(4, u'0'));
            break;
        case u'H':
            number(when.GetHour(), t.width);
            break;
        case u'h': {
            // With an AM/PM field, hour 0 and hour 12 both show 12, and 13 shows 1. Without one, h
            // shows the 24-hour value.
            int hour = when.GetHour();
            if (m_twelveHour) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            number(hour, t.width);
            break;
        }
        case u'm':
            number(when.GetMinute(), t.width);
            break;
        case u's':
            number(when.GetSecond(), t.width);
            break;
        case u'a': {
            const QString text = when.GetHour() < 12 ? m_locale.amText() : m_locale.pmText();
            out->append(t.width ? text.toUpper() : text.toLower());
            break;
        }
        default:
            break;
        }
    }
}

QString CLocalDateFormat::Format(const COleDateTime &when) const
{
    // The check comes first so that no date part is read from an invalid date.
    if (when.GetStatus() != COleDateTime::valid)
        return QString();
    if (!m_fast) {
        const QDate date(when.GetYear(), when.GetMonth(), when.GetDay());
        const QTime time(when.GetHour(), when.GetMinute(), when.GetSecond());
        return m_locale.toString(date, m_datePattern) + u' '
               + m_locale.toString(time, m_timePattern);
    }
    QString out;
    // Room for a usual result, such as the 19 characters of "05/03/2024 09:07:02", so that
    // appending seldom has to reallocate.
    out.reserve(24);
    Append(&out, m_date, when);
    out.append(u' ');
    Append(&out, m_time, when);
    return out;
}
