#include "ReportSort.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace ReportSort {

namespace {

bool IsBlank(QChar c)
{
    // The C runtime's iswspace for the characters that matter here.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r'
           || c.isSpace();
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool AllDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

// The whole text as one unsigned 32-bit number in base 16, read as wcstoul reads it (blanks,
// sign, "0x"; a minus negates modulo 2^32). A value that does not fit is no reading at all:
// saturating would make every long number equal.
bool ReadHex(QStringView s, uint32_t *value)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && IsBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    if (i + 2 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')
        && HexDigit(s[i + 2]) >= 0)
        i += 2;
    const qsizetype digitsStart = i;
    uint64_t v = 0;
    while (i < n && HexDigit(s[i]) >= 0) {
        v = v * 16 + uint64_t(HexDigit(s[i]));
        if (v > 0xFFFFFFFFull)
            return false;
        ++i;
    }
    if (i == digitsStart || i != n)
        return false;
    uint32_t r = uint32_t(v);
    if (negative)
        r = uint32_t(0u - r);
    *value = r;
    return true;
}

// A floating-point number (as wcstod reads it) that ends the text or is followed only by "%".
// Without a value only the shape is checked.
bool ReadDecimal(QStringView s, double *value)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && IsBlank(s[i]))
        ++i;
    const qsizetype start = i;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && IsDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && IsDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (s[j] == u'+' || s[j] == u'-'))
            ++j;
        if (j < n && IsDigit(s[j])) {
            while (j < n && IsDigit(s[j]))
                ++j;
            i = j;
        }
    }
    const QStringView rest = s.mid(i);
    if (!rest.isEmpty() && rest != u"%")
        return false;
    if (value) {
        // Only ASCII digits, signs, points and "e" are left: a byte copy is exact.
        const QStringView number = s.mid(start, i - start);
        std::string bytes(size_t(number.size()), '\0');
        for (qsizetype k = 0; k < number.size(); ++k)
            bytes[size_t(k)] = char(number[k].unicode());
        *value = std::strtod(bytes.c_str(), nullptr);
    }
    return true;
}

// What the date reader needs of the user's locale, read once: the order of day, month and
// year in its short date format, month and day names (its own and English ones) and its
// AM/PM texts.
struct DateLocale
{
    enum Order { MDY, DMY, YMD };
    enum Word { Am = 13, Pm, Day }; // 1..12 are the months
    Order order = MDY;
    int currentYear = 2000;
    QHash<QString, int> words; // lower case
    qsizetype longestWord = 0;
    QLocale locale;

    DateLocale()
        : locale(QLocale::system())
    {
        const QString format = locale.dateFormat(QLocale::ShortFormat);
        const qsizetype y = format.indexOf(u'y');
        const qsizetype m = format.indexOf(u'M');
        const qsizetype d = format.indexOf(u'd');
        if (y >= 0 && m >= 0 && d >= 0) {
            if (y < m && y < d)
                order = YMD;
            else if (d < m)
                order = DMY;
        }
        currentYear = QDate::currentDate().year();
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        for (const QLocale &l : {english, locale}) {
            for (int i = 1; i <= 12; ++i) {
                for (QLocale::FormatType f : {QLocale::LongFormat, QLocale::ShortFormat}) {
                    Add(l.monthName(i, f), i);
                    Add(l.standaloneMonthName(i, f), i);
                }
            }
            for (int i = 1; i <= 7; ++i) {
                Add(l.dayName(i, QLocale::LongFormat), Day);
                Add(l.dayName(i, QLocale::ShortFormat), Day);
            }
            Add(l.amText(), Am);
            Add(l.pmText(), Pm);
        }
    }

    void Add(const QString &word, int meaning)
    {
        // Short forms may end in a full stop ("janv."); the reader stops before it.
        QString w = word.toLower();
        while (w.endsWith(u'.'))
            w.chop(1);
        if (w.isEmpty())
            return;
        words.insert(w, meaning);
        longestWord = std::max(longestWord, w.size());
    }

    // What a word of a date means, 0 when it has no place in one.
    int Meaning(QStringView word) const
    {
        if (word.size() > longestWord || word.size() > 32)
            return 0;
        char16_t lower[32];
        for (qsizetype i = 0; i < word.size(); ++i) {
            const char16_t u = word[i].unicode();
            lower[i] = u < 0x80 ? ((u >= u'A' && u <= u'Z') ? u + 32 : u)
                                : word[i].toLower().unicode();
        }
        return words.value(QString::fromRawData(reinterpret_cast<const QChar *>(lower), word.size()),
                           0);
    }
};

// Days from 1970-01-01 in the proleptic Gregorian calendar.
qint64 DaysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool ValidDate(int y, int m, int d)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= lengths[m - 1] + (m == 2 && leap ? 1 : 0);
}

// A two-digit year is read into 1930..2029.
int FullYear(int value, int digits)
{
    if (digits > 2)
        return value;
    return value < 30 ? 2000 + value : 1900 + value;
}

// A date and time as users write them: dates with "/", "-", "." or blanks, padded or not, with
// two- or four-digit years, in the locale's order or year first; month and day names; times
// alone ("9:30"), with seconds, with AM/PM before or after. A date without a year is in the
// current year, a time without a date on the day zero of the date serial (1899-12-30). The
// result is seconds on one scale, so that readings compare as integers.
//
// The text is walked once and refused at the first thing no date has, so that names with
// numbers ("Contact 123") cost a few character tests rather than a round of format parses.
bool ReadDateFast(QStringView s, const DateLocale &loc, qint64 *value)
{
    struct Number
    {
        int value;
        int digits;
        QChar before; // the separator in front of it, or a blank
    };
    Number numbers[6];
    int count = 0;
    int month = 0;
    int ampm = 0; // 1 AM, 2 PM
    QChar separator = u' ';
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            if (count == 6)
                return false;
            int v = 0;
            int digits = 0;
            while (i < n && s[i].unicode() >= u'0' && s[i].unicode() <= u'9') {
                if (++digits > 4)
                    return false;
                v = v * 10 + (s[i].unicode() - u'0');
                ++i;
            }
            numbers[count++] = {v, digits, separator};
            separator = u' ';
        } else if (u == u'/' || u == u'-' || u == u'.' || u == u':') {
            separator = c;
            ++i;
        } else if (u == u' ' || u == u',' || u == u'\t') {
            ++i;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < n && s[j].isLetter())
                ++j;
            const QStringView word = s.mid(i, j - i);
            i = j;
            if (word.size() == 1 && (u == u'T' || u == u't'))
                continue; // ISO's date-time separator
            const int meaning = loc.Meaning(word);
            if (meaning == DateLocale::Am || meaning == DateLocale::Pm) {
                ampm = meaning == DateLocale::Am ? 1 : 2;
                continue;
            }
            if (meaning == DateLocale::Day)
                continue;
            if (meaning == 0 || month)
                return false;
            month = meaning;
        } else {
            return false;
        }
    }

    // The time: the first number followed by ":" and the numbers that go with it.
    int hour = 0, minute = 0, second = 0;
    int timeAt = -1;
    int timeParts = 0;
    for (int k = 0; k + 1 < count; ++k) {
        if (numbers[k + 1].before == u':') {
            timeAt = k;
            timeParts = 2;
            if (k + 2 < count && numbers[k + 2].before == u':')
                timeParts = 3;
            break;
        }
    }
    if (timeAt >= 0) {
        hour = numbers[timeAt].value;
        minute = numbers[timeAt + 1].value;
        second = timeParts == 3 ? numbers[timeAt + 2].value : 0;
        if (minute > 59 || second > 59 || numbers[timeAt + 1].digits > 2)
            return false;
        if (ampm) {
            if (hour < 1 || hour > 12)
                return false;
            hour = hour % 12 + (ampm == 2 ? 12 : 0);
        } else if (hour > 23) {
            return false;
        }
    } else if (ampm) {
        return false;
    }

    // The date: what is left.
    Number date[6];
    int dateCount = 0;
    for (int k = 0; k < count; ++k) {
        if (timeAt < 0 || k < timeAt || k >= timeAt + timeParts)
            date[dateCount++] = numbers[k];
    }
    int y = 0, m = 0, d = 0;
    auto isYear = [](const Number &x) { return x.digits > 2 || x.value > 31; };
    if (month) {
        m = month;
        if (dateCount == 2) {
            const bool firstIsYear = isYear(date[0]) && !isYear(date[1]);
            const Number &year = firstIsYear ? date[0] : date[1];
            d = firstIsYear ? date[1].value : date[0].value;
            y = FullYear(year.value, year.digits);
        } else if (dateCount == 1 && !isYear(date[0])) {
            d = date[0].value;
            y = loc.currentYear;
        } else if (dateCount == 1) {
            d = 1;
            y = FullYear(date[0].value, date[0].digits);
        } else {
            return false;
        }
    } else if (dateCount == 3) {
        if (date[1].before == u' ' || date[2].before == u' ')
            return false; // "1 2 3": numbers, not a date
        DateLocale::Order order = loc.order;
        if (date[0].digits > 2)
            order = DateLocale::YMD;
        const Number *yn = nullptr;
        switch (order) {
        case DateLocale::YMD:
            yn = &date[0];
            m = date[1].value;
            d = date[2].value;
            break;
        case DateLocale::DMY:
            d = date[0].value;
            m = date[1].value;
            yn = &date[2];
            break;
        case DateLocale::MDY:
            m = date[0].value;
            d = date[1].value;
            yn = &date[2];
            break;
        }
        y = FullYear(yn->value, yn->digits);
    } else if (dateCount == 2) {
        if (date[0].before == u':' || date[1].before == u' ')
            return false; // "12 34" or "5 7:30" are no dates
        y = loc.currentYear;
        if (loc.order == DateLocale::DMY) {
            d = date[0].value;
            m = date[1].value;
        } else {
            m = date[0].value;
            d = date[1].value;
        }
    } else if (dateCount == 0 && timeAt >= 0) {
        y = 1899;
        m = 12;
        d = 30;
    } else {
        return false;
    }
    if (!ValidDate(y, m, d))
        return false;
    *value = DaysFromCivil(y, m, d) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

bool ReadDate(QStringView t, qint64 *value)
{
    static const DateLocale loc;
    while (!t.isEmpty() && IsBlank(t.front()))
        t = t.mid(1);
    while (!t.isEmpty() && IsBlank(t.back()))
        t.chop(1);
    if (t.isEmpty())
        return false;
    // Every date has digits; plain words need not be looked at further.
    if (std::none_of(t.cbegin(), t.cend(), [](QChar c) { return IsDigit(c); }))
        return false;
    if (ReadDateFast(t, loc, value))
        return true;
    // Locales whose dates carry their own characters ("2024年1月5日"): their own formats.
    if (std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return false;
    for (QLocale::FormatType f : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDateTime dt = loc.locale.toDateTime(t.toString(), f);
        if (dt.isValid()) {
            const QDate d = dt.date();
            const QTime tm = dt.time();
            *value = DaysFromCivil(d.year(), d.month(), d.day()) * 86400
                     + tm.msecsSinceStartOfDay() / 1000;
            return true;
        }
        const QDate d = loc.locale.toDate(t.toString(), f);
        if (d.isValid()) {
            *value = DaysFromCivil(d.year(), d.month(), d.day()) * 86400;
            return true;
        }
    }
    return false;
}

template<typename T>
int Order(T a, T b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return 0;
}

int Sign(int c)
{
    return (c > 0) - (c < 0);
}

int CompareText(QStringView a, QStringView b)
{
    return Sign(QtPrivate::compareStrings(a, b, Qt::CaseSensitive));
}

// Pure digit strings of any length by value (leading zeros already dropped): fax and phone
// numbers have more digits than a 32-bit reading holds.
int CompareDigitValues(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return CompareText(a, b);
}

// The quicksort of the list: middle element as pivot, indices moving inwards, recursion on the
// left part and a loop on the right. Not stable. compare(x, y) gives < 0, 0 or > 0.
template<typename T, typename Compare>
void QuickSort(T *a, int first, int last, const Compare &compare)
{
    while (first < last) {
        int i = first;
        int j = last;
        const T pivot = a[(first + last) / 2];
        do {
            while (i < last && compare(a[i], pivot) < 0)
                ++i;
            while (j > first && compare(pivot, a[j]) < 0)
                --j;
            if (i <= j) {
                std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (first < j)
            QuickSort(a, first, j, compare);
        first = i;
    }
}

// One reading per element with its row, sorted in place: the comparisons touch no other memory.
template<typename V, typename Compare>
void SortBy(std::vector<int> &rows,
            const std::function<V(int row)> &value,
            bool ascending,
            const Compare &compare)
{
    struct Item
    {
        V value;
        int row;
    };
    std::vector<Item> items;
    items.reserve(rows.size());
    for (int row : rows)
        items.push_back({value(row), row});
    auto cmp = [&](const Item &x, const Item &y) {
        const int c = compare(x.value, y.value);
        return ascending ? c : -c;
    };
    QuickSort(items.data(), 0, int(items.size()) - 1, cmp);
    for (size_t k = 0; k < items.size(); ++k)
        rows[k] = items[k].row;
}

} // namespace

double CellKey::Decimal() const
{
    if (!decimalRead) {
        ReadDecimal(text, &decimal);
        decimalRead = true;
    }
    return decimal;
}

bool CellKey::HasDate() const
{
    if (dateState < 0)
        dateState = ReadDate(text, &date) ? 1 : 0;
    return dateState == 1;
}

CellKey ReadCell(QStringView text)
{
    CellKey key;
    key.text = text;
    key.digits = AllDigits(text);
    if (key.digits) {
        key.digitsValue = text;
        while (key.digitsValue.size() > 1 && key.digitsValue.front() == u'0')
            key.digitsValue = key.digitsValue.mid(1);
    }
    key.hexOk = ReadHex(text, &key.hex);
    key.decimalOk = ReadDecimal(text, nullptr);
    return key;
}

// The first rule that applies to both texts decides: digits only, hexadecimal, decimal, date,
// then the texts code unit by code unit.
int CompareKeys(const CellKey &a, const CellKey &b)
{
    if (a.digits && b.digits)
        return CompareDigitValues(a.digitsValue, b.digitsValue);
    if (a.hexOk && b.hexOk)
        return Order(a.hex, b.hex);
    if (a.decimalOk && b.decimalOk)
        return Order(a.Decimal(), b.Decimal());
    if (a.HasDate() && b.HasDate())
        return Order(a.date, b.date);
    return CompareText(a.text, b.text);
}

int CompareCells(const QString &a, const QString &b)
{
    return CompareKeys(ReadCell(a), ReadCell(b));
}

// Sorts one group of rows (their indices in list order) by their readings. When one rule
// decides every pair of the group (all texts are dates, or no two texts are numbers or
// dates, ...), the comparison is that rule alone; the order is the same as with the full
// comparison, since the same quicksort sees the same answers.
void SortGroup(const std::vector<CellKey> &keys, bool ascending, std::vector<int> &rows)
{
    const int n = int(rows.size());
    int digits = 0, hex = 0, decimal = 0;
    for (int row : rows) {
        digits += keys[row].digits;
        hex += keys[row].hexOk;
        decimal += keys[row].decimalOk;
    }
    if (digits == n) {
        SortBy<QStringView>(
            rows,
            [&](int r) { return keys[r].digitsValue; },
            ascending,
            [](QStringView a, QStringView b) { return CompareDigitValues(a, b); });
        return;
    }
    if (hex == n && digits <= 1) {
        SortBy<uint32_t>(
            rows,
            [&](int r) { return keys[r].hex; },
            ascending,
            [](uint32_t a, uint32_t b) { return Order(a, b); });
        return;
    }
    if (decimal == n && hex <= 1 && digits <= 1) {
        SortBy<double>(
            rows,
            [&](int r) { return keys[r].Decimal(); },
            ascending,
            [](double a, double b) { return Order(a, b); });
        return;
    }
    if (digits <= 1 && hex <= 1 && decimal <= 1) {
        int dates = 0;
        for (int row : rows)
            dates += keys[row].HasDate();
        if (dates == n) {
            SortBy<qint64>(
                rows,
                [&](int r) { return keys[r].date; },
                ascending,
                [](qint64 a, qint64 b) { return Order(a, b); });
            return;
        }
        if (dates <= 1) {
            SortBy<QStringView>(
                rows,
                [&](int r) { return keys[r].text; },
                ascending,
                [](QStringView a, QStringView b) { return CompareText(a, b); });
            return;
        }
    }
    SortBy<const CellKey *>(
        rows,
        [&](int r) { return &keys[r]; },
        ascending,
        [](const CellKey *a, const CellKey *b) { return CompareKeys(*a, *b); });
}

} // namespace ReportSort
