#include "common/ReportModel.h"

#include "platform/text/CodePage.h"
#include "platform/text/CrtInt.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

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

// Every reading of a cell text, made once per cell for a sort rather than once per comparison.
// The text is a view of the cell: the rows stay untouched while their order is worked out.
struct CellKey
{
    QStringView text;
    QStringView digitsValue; // the digit string without its leading zeros
    bool digits = false;
    bool hexOk = false;
    bool decimalOk = false;
    uint32_t hex = 0;
    // The decimal value and the date are read only when a comparison needs them: number
    // columns never read a date, and most never convert a decimal.
    mutable bool decimalRead = false;
    mutable double decimal = 0;
    mutable int dateState = -1; // -1 not read yet, 0 no date, 1 a date
    mutable qint64 date = 0;

    double Decimal() const
    {
        if (!decimalRead) {
            ReadDecimal(text, &decimal);
            decimalRead = true;
        }
        return decimal;
    }
    bool HasDate() const
    {
        if (dateState < 0)
            dateState = ReadDate(text, &date) ? 1 : 0;
        return dateState == 1;
    }
};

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

} // namespace

CReportModel::CReportModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_selection(new QItemSelectionModel(this, this))
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QPalette palette = QGuiApplication::palette();
        m_defaultText = FromQColor(palette.color(QPalette::Text));
        m_defaultBk = FromQColor(palette.color(QPalette::Base));
    }
}

CReportModel::~CReportModel() = default;

QColor CReportModel::ToQColor(COLORREF color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

COLORREF CReportModel::FromQColor(const QColor &color)
{
    return COLORREF(color.red()) | (COLORREF(color.green()) << 8) | (COLORREF(color.blue()) << 16);
}

LRESULT CReportModel::Notify(UINT message, WPARAM wParam, LPARAM lParam)
{
    return m_notify ? m_notify(message, wParam, lParam) : 0;
}

void CReportModel::ForgetSortOrder()
{
    m_sortColumn = -1;
    m_sortAscending = TRUE;
}

CReportModel::Row CReportModel::NewRow() const
{
    Row row;
    const int n = GetColumnCount();
    row.images.fill(-1, n);
    row.texts.resize(n);
    return row;
}

QString CReportModel::TextOf(const Row &row, int column) const
{
    if (!row.sourced)
        return row.texts[column];
    return m_source ? m_source->CellText(row.record.userData, column) : QString();
}

int CReportModel::ImageOf(const Row &row, int column) const
{
    if (!row.sourced)
        return row.images[column];
    return m_source ? m_source->CellImage(row.record.userData, column) : -1;
}

void CReportModel::OwnCells(Row &row) const
{
    if (!row.sourced)
        return;
    const int n = GetColumnCount();
    row.texts.reserve(n);
    row.images.reserve(n);
    for (int column = 0; column < n; ++column) {
        row.texts.append(TextOf(row, column));
        row.images.append(ImageOf(row, column));
    }
    row.sourced = false;
}

// ---- columns ----

BOOL CReportModel::SetColumnHeader(const QString &description)
{
    DeleteAllItems(RC_ITEM_ALL);
    DeleteAllColumns();
    EndEdit(FALSE);
    const QStringList pieces = description.split(u';', Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QStringList parts = piece.split(u',', Qt::SkipEmptyParts);
        const QString title = parts.value(0);
        const int width = parts.size() > 1 ? CrtAtoI(parts[1]) : 100;
        const int code = parts.size() > 2 ? CrtAtoI(parts[2]) : 0;
        const int format = (code == 1 || code == 2) ? code : 0;
        const int index = InsertColumn(GetColumnCount(), title, format, width);
        if (index >= 0)
            m_columns[index].minWidth = width;
    }
    return GetColumnCount() > 0;
}

int CReportModel::InsertColumn(int index, const QString &title, int format, int width)
{
    EndEdit(TRUE);
    if (index < 0 || index > GetColumnCount())
        index = GetColumnCount();
    beginInsertColumns(QModelIndex(), index, index);
    Column column;
    column.title = title;
    column.format = (format == 1 || format == 2) ? format : 0;
    column.width = width;
    m_columns.insert(index, column);
    for (Row &row : m_rows) {
        if (!row.record.textColors.isEmpty())
            row.record.textColors.insert(index, m_defaultText);
        if (!row.record.bkColors.isEmpty())
            row.record.bkColors.insert(index, m_defaultBk);
        if (!row.sourced) {
            row.images.insert(index, -1);
            row.texts.insert(index, QString());
        }
    }
    endInsertColumns();
    return index;
}

BOOL CReportModel::DeleteColumn(int index)
{
    EndEdit(TRUE);
    if (index < 0 || index >= GetColumnCount())
        return FALSE;
    beginRemoveColumns(QModelIndex(), index, index);
    m_columns.removeAt(index);
    for (Row &row : m_rows) {
        if (!row.record.textColors.isEmpty())
            row.record.textColors.removeAt(index);
        if (!row.record.bkColors.isEmpty())
            row.record.bkColors.removeAt(index);
        if (!row.sourced) {
            row.images.removeAt(index);
            row.texts.removeAt(index);
        }
    }
    endRemoveColumns();
    return TRUE;
}

void CReportModel::DeleteAllColumns()
{
    EndEdit(TRUE);
    while (GetColumnCount() > 0)
        DeleteColumn(GetColumnCount() - 1);
}

QString CReportModel::GetColumnTitle(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].title : QString();
}

int CReportModel::GetColumnFormat(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].format : -1;
}

int CReportModel::GetColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].width : -1;
}

int CReportModel::GetMinColumnWidth(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].minWidth : -1;
}

// ---- rows ----

int CReportModel::InsertItem(int index, const QStringList &texts)
{
    EndEdit(TRUE);
    ForgetSortOrder();
    if (index < 0 || index > GetItemCount())
        index = GetItemCount();
    Row row = NewRow();
    for (int i = 0; i < texts.size() && i < GetColumnCount(); ++i)
        row.texts[i] = texts[i];
    beginInsertRows(QModelIndex(), index, index);
    if (index < GetItemCount())
        ForgetDataIndex();
    else if (m_dataIndexed)
        m_rowsByData.insert(row.record.userData, index);
    m_rows.insert(index, std::move(row));
    endInsertRows();
    return index;
}

void CReportModel::AppendSourcedItems(const QVector<DWORD> &data)
{
    if (data.isEmpty())
        return;
    EndEdit(TRUE);
    ForgetSortOrder();
    const int first = GetItemCount();
    beginInsertRows(QModelIndex(), first, first + int(data.size()) - 1);
    // Rows may come in many batches: grow by half at least, never to the exact size each time.
    const qsizetype needed = first + data.size();
    if (m_rows.capacity() < needed)
        m_rows.reserve(std::max(needed, m_rows.capacity() + m_rows.capacity() / 2));
    for (DWORD value : data) {
        Row row;
        row.record.userData = value;
        row.sourced = true;
        if (m_dataIndexed)
            m_rowsByData.insert(value, int(m_rows.size()));
        m_rows.append(std::move(row));
    }
    endInsertRows();
}

void CReportModel::ReserveItems(int count)
{
    if (count > m_rows.capacity())
        m_rows.reserve(count);
}

BOOL CReportModel::HasOwnTexts(int row) const
{
    return IsValidIndex(row) && !m_rows[row].sourced;
}

BOOL CReportModel::SetItemText(int row, int column, const QString &text)
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return FALSE;
    EndEdit(TRUE);
    ForgetSortOrder();
    OwnCells(m_rows[row]);
    m_rows[row].texts[column] = text;
    CellsChanged(row, column);
    return TRUE;
}

QString CReportModel::GetItemText(int row, int column) const
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return QString();
    return TextOf(m_rows[row], column);
}

BOOL CReportModel::DeleteItem(int row, BOOL selectNext)
{
    if (!IsValidIndex(row))
        return FALSE;
    EndEdit(m_editRow != row);
    beginRemoveRows(QModelIndex(), row, row);
    ForgetDataIndex();
    m_rows.removeAt(row);
    endRemoveRows();
    if (selectNext && IsValidIndex(row))
        SetItemStates(row, RC_ITEM_SELECTED);
    return TRUE;
}

int CReportModel::DeleteAllItems(int flags)
{
    EndEdit(FALSE);
    if (flags & RC_ITEM_ALL) {
        const int count = GetItemCount();
        beginResetModel();
        ForgetDataIndex();
        m_rows.clear();
        endResetModel();
        return count;
    }
    // Indices shift with every deletion: test the same index again after deleting.
    int deleted = 0;
    int row = 0;
    while (row < GetItemCount()) {
        if (ExamItemStates(row, flags)) {
            DeleteItem(row, FALSE);
            ++deleted;
        } else {
            ++row;
        }
    }
    return deleted;
}

BOOL CReportModel::SetItemData(int row, DWORD data)
{
    if (!IsValidIndex(row))
        return FALSE;
    if (m_rows[row].record.userData != data)
        ForgetDataIndex();
    m_rows[row].record.userData = data;
    return TRUE;
}

DWORD CReportModel::GetItemData(int row) const
{
    return IsValidIndex(row) ? m_rows[row].record.userData : 0;
}

void CReportModel::ForgetDataIndex()
{
    m_dataIndexed = false;
    m_rowsByData.clear();
}

QList<int> CReportModel::FindItemsByData(DWORD data) const
{
    if (!m_dataIndexed) {
        m_rowsByData.clear();
        m_rowsByData.reserve(m_rows.size());
        for (int row = 0; row < GetItemCount(); ++row)
            m_rowsByData.insert(m_rows[row].record.userData, row);
        m_dataIndexed = true;
    }
    QList<int> rows = m_rowsByData.values(data);
    std::sort(rows.begin(), rows.end());
    return rows;
}

BOOL CReportModel::SetItemImage(int row, int column, int image)
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return FALSE;
    OwnCells(m_rows[row]);
    m_rows[row].images[column] = image;
    CellsChanged(row, column);
    return TRUE;
}

int CReportModel::GetItemImage(int row, int column) const
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return -1;
    const int image = ImageOf(m_rows[row], column);
    return image >= 0 && image < m_images.size() ? image : -1;
}

void CReportModel::SetImageList(const QList<QIcon> &images)
{
    m_images = images;
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, GetColumnCount() - 1));
}

void CReportModel::SetHeaderImageList(const QList<QIcon> &images)
{
    m_headerImages = images;
    if (GetColumnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, GetColumnCount() - 1);
}

BOOL CReportModel::SetHeaderImage(int column, int image, BOOL leftSide)
{
    if (column < 0 || column >= GetColumnCount())
        return FALSE;
    m_columns[column].image = image;
    m_columns[column].imageLeft = leftSide ? TRUE : FALSE;
    emit headerDataChanged(Qt::Horizontal, column, column);
    return TRUE;
}

BOOL CReportModel::IsHeaderImageLeft(int column) const
{
    return column >= 0 && column < GetColumnCount() ? m_columns[column].imageLeft : FALSE;
}

void CReportModel::CellsChanged(int row, int column)
{
    emit dataChanged(index(row, column), index(row, column));
}

// ---- states ----

int CReportModel::GetItemStates(int row) const
{
    if (!IsValidIndex(row))
        return 0;
    int states = 0;
    states |= m_selection->isSelected(index(row, 0)) ? RC_ITEM_SELECTED : RC_ITEM_UNSELECTED;
    states |= m_rows[row].check > 0 ? RC_ITEM_CHECKED : RC_ITEM_UNCHECKED;
    states |= m_selection->currentIndex().row() == row ? RC_ITEM_FOCUSED : RC_ITEM_UNFOCUSED;
    return states;
}

BOOL CReportModel::ExamItemStates(int row, int flags) const
{
    if (!IsValidIndex(row) || flags == 0)
        return FALSE;
    if (flags & RC_ITEM_ALL)
        return TRUE;
    return (GetItemStates(row) & flags) == flags;
}

void CReportModel::SetCheck(int row, int check)
{
    if (m_rows[row].check == check)
        return;
    m_rows[row].check = check;
    if (GetColumnCount() > 0)
        emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

void CReportModel::UncheckAllBut(int row)
{
    for (int i = 0; i < GetItemCount(); ++i) {
        if (i != row)
            SetCheck(i, 0);
    }
}

BOOL CReportModel::SetItemStates(int row, int flags)
{
    if (!IsValidIndex(row) || flags == 0)
        return FALSE;
    const QModelIndex first = index(row, 0);
    if (flags & RC_ITEM_SELECTED)
        m_selection->select(first, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (flags & RC_ITEM_UNSELECTED)
        m_selection->select(first, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (flags & RC_ITEM_CHECKED) {
        SetCheck(row, 1);
        // Single check means one checked row in the whole list, above as well as below.
        if (m_checkStyle == 2)
            UncheckAllBut(row);
    }
    if (flags & RC_ITEM_UNCHECKED)
        SetCheck(row, 0);
    if (flags & RC_ITEM_FOCUSED)
        m_selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    if ((flags & RC_ITEM_UNFOCUSED) && m_selection->currentIndex().row() == row)
        m_selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return TRUE;
}

int CReportModel::SetAllItemStates(int filter, int flags)
{
    if (filter == 0 || flags == 0)
        return 0;
    const bool single = (flags & RC_ITEM_CHECKED) && m_checkStyle == 2;
    int count = 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (!ExamItemStates(row, filter))
            continue;
        // The single-check rule is applied once below, keeping the first checked row.
        const int restore = m_checkStyle;
        if (single)
            m_checkStyle = 1;
        SetItemStates(row, flags);
        m_checkStyle = restore;
        ++count;
    }
    if (single) {
        for (int row = 0; row < GetItemCount(); ++row) {
            if (m_rows[row].check > 0) {
                UncheckAllBut(row);
                break;
            }
        }
    }
    return count;
}

int CReportModel::GetItemCountByState(int flags) const
{
    if (flags & RC_ITEM_ALL)
        return GetItemCount();
    int count = 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (ExamItemStates(row, flags))
            ++count;
    }
    return count;
}

int CReportModel::GetNextItemByState(int flags, int after) const
{
    for (int row = after < 0 ? 0 : after + 1; row < GetItemCount(); ++row) {
        if (ExamItemStates(row, flags))
            return row;
    }
    return -1;
}

int CReportModel::GetSelectedItems(QVector<int> *rows, QVector<DWORD> *values) const
{
    int count = 0;
    for (int row = 0; row < GetItemCount(); ++row) {
        if (!m_selection->isSelected(index(row, 0)))
            continue;
        if (rows)
            rows->append(row);
        if (values)
            values->append(m_rows[row].record.userData);
        ++count;
    }
    return count;
}

void CReportModel::SetCheckBoxes(BOOL on)
{
    m_checkBoxes = on ? TRUE : FALSE;
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, 0), {Qt::CheckStateRole});
}

void CReportModel::SetCheckStyle(int style)
{
    m_checkStyle = style;
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, 0), {Qt::CheckStateRole});
}

BOOL CReportModel::UserSetCheck(int row, BOOL checked, UINT mouseMessage)
{
    if (!IsValidIndex(row) || m_checkStyle == 0)
        return FALSE;
    const bool before = m_rows[row].check > 0;
    const bool after = checked != FALSE;
    if (before == after)
        return FALSE;
    if (m_checkStyle == 3)
        return TRUE; // read-only: the box keeps its state and nobody is told
    SetCheck(row, after ? 1 : 0);
    if (m_checkStyle == 2 && after)
        UncheckAllBut(row);
    m_selection->clearSelection();
    SetItemStates(row, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    Notify(WM_REPORT_CHECKCHANGED, WPARAM(row), LPARAM(mouseMessage));
    emit checkChanged(row, mouseMessage);
    return TRUE;
}

// ---- colours ----

void CReportModel::SetItemTextColor(int row, int column, COLORREF color)
{
    SetCellColors(row,
                  column,
                  color == COLORREF(-1) ? m_defaultText : color,
                  &CReportRow::textColors);
}

void CReportModel::SetItemBkColor(int row, int column, COLORREF color)
{
    SetCellColors(row, column, color == COLORREF(-1) ? m_defaultBk : color, &CReportRow::bkColors);
}

void CReportModel::SetCellColors(int row,
                                 int column,
                                 COLORREF color,
                                 QVector<COLORREF> CReportRow::*colors)
{
    // An invalid row or column stands for all of them.
    const bool rowValid = IsValidIndex(row);
    const bool columnValid = column >= 0 && column < GetColumnCount();
    for (int r = 0; r < GetItemCount(); ++r) {
        if (rowValid && r != row)
            continue;
        for (int c = 0; c < GetColumnCount(); ++c) {
            if (columnValid && c != column)
                continue;
            QVector<COLORREF> &cells = m_rows[r].record.*colors;
            if (cells.isEmpty())
                cells.fill(colors == &CReportRow::textColors ? m_defaultText : m_defaultBk,
                           GetColumnCount());
            cells[c] = color;
        }
    }
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, GetColumnCount() - 1));
}

COLORREF CReportModel::GetItemTextColor(int row, int column) const
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return COLORREF(-1);
    const QVector<COLORREF> &colors = m_rows[row].record.textColors;
    return colors.isEmpty() ? m_defaultText : colors[column];
}

COLORREF CReportModel::GetItemBkColor(int row, int column) const
{
    if (!IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return COLORREF(-1);
    const QVector<COLORREF> &colors = m_rows[row].record.bkColors;
    return colors.isEmpty() ? m_defaultBk : colors[column];
}

void CReportModel::SysColorChange(COLORREF text, COLORREF bk)
{
    if (text == m_defaultText && bk == m_defaultBk)
        return;
    for (Row &row : m_rows) {
        for (COLORREF &c : row.record.textColors) {
            if (c == m_defaultText)
                c = text;
        }
        for (COLORREF &c : row.record.bkColors) {
            if (c == m_defaultBk)
                c = bk;
        }
    }
    m_defaultText = text;
    m_defaultBk = bk;
    if (GetItemCount() > 0 && GetColumnCount() > 0)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, GetColumnCount() - 1));
}

// ---- sorting ----

int CReportModel::CompareCells(const QString &a, const QString &b)
{
    return CompareKeys(ReadCell(a), ReadCell(b));
}

void CReportModel::OnColumnClick(int column)
{
    if (column != m_sortColumn)
        SortItems(column, TRUE);
    else
        SortItems(column, !m_sortAscending);
}

void CReportModel::SortItems(int column, BOOL ascending)
{
    if (m_beforeAllRows)
        m_beforeAllRows();
    EndEdit(TRUE);
    if (column < 0 || column >= GetColumnCount() || !m_sortable)
        return;
    m_sortColumn = column;
    m_sortAscending = ascending ? TRUE : FALSE;

    // order[k] is the old row that goes to position k; separator rows keep their places and
    // the rows between them are sorted as groups of their own.
    const int n = GetItemCount();
    // The keys look into the texts: the texts of sourced rows are held here while sorting.
    std::vector<QString> sourced(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (m_rows.at(i).sourced)
            sourced[size_t(i)] = TextOf(m_rows.at(i), column);
    }
    auto text = [&](int i) -> const QString & {
        return m_rows.at(i).sourced ? sourced[size_t(i)] : m_rows.at(i).texts.at(column);
    };
    std::vector<CellKey> keys;
    keys.reserve(size_t(n));
    // Each cell is two pointers away from its row: ask for the cells a little ahead, so that
    // reading them does not wait for memory one row at a time.
    constexpr int ahead = 8;
    for (int i = 0; i < n; ++i) {
        if (i + 2 * ahead < n && !m_rows.at(i + 2 * ahead).sourced)
            __builtin_prefetch(m_rows.at(i + 2 * ahead).texts.constData() + column);
        if (i + ahead < n && !m_rows.at(i + ahead).sourced)
            __builtin_prefetch(m_rows.at(i + ahead).texts.at(column).constData());
        keys.push_back(ReadCell(text(i)));
    }
    QVector<int> order(n);
    std::vector<int> group;
    int groupStart = 0;
    for (int i = 0; i <= n; ++i) {
        const bool separator = i < n && !m_separator.isNull() && text(i) == m_separator;
        if (i < n)
            order[i] = i;
        if (i == n || separator) {
            if (i - 1 > groupStart) {
                group.assign(order.begin() + groupStart, order.begin() + i);
                SortGroup(keys, ascending != FALSE, group);
                std::copy(group.begin(), group.end(), order.begin() + groupStart);
            }
            groupStart = i + 1;
        }
    }
    keys.clear();

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    ForgetDataIndex();
    // The rows move into place along the cycles of the permutation: each is moved once and
    // no second list is built.
    QVector<int> newPosition(n);
    for (int k = 0; k < n; ++k)
        newPosition[order[k]] = k;
    std::vector<bool> placed(size_t(n), false);
    for (int start = 0; start < n; ++start) {
        if (placed[size_t(start)] || order[start] == start)
            continue;
        Row held = std::move(m_rows[start]);
        int k = start;
        while (order[k] != start) {
            m_rows[k] = std::move(m_rows[order[k]]);
            placed[size_t(k)] = true;
            k = order[k];
        }
        m_rows[k] = std::move(held);
        placed[size_t(k)] = true;
    }
    // Selection, focus and every other held index travel with their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.append(index(newPosition[i.row()], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);

    Notify(WM_REPORT_SORTED, WPARAM(column), LPARAM(m_sortAscending ? 1 : 0));
    emit sorted(column, m_sortAscending);
}

// ---- editing ----

BOOL CReportModel::StartEdit(int row, int column)
{
    if (!m_editable || !IsValidIndex(row) || column < 0 || column >= GetColumnCount())
        return FALSE;
    if (row == m_editRow && column == m_editColumn)
        return TRUE;
    EndEdit(TRUE);
    m_editRow = row;
    m_editColumn = column;
    m_selection->clearSelection();
    SetItemStates(row, RC_ITEM_SELECTED | RC_ITEM_FOCUSED);
    emit editStarted(row, column);
    return TRUE;
}

BOOL CReportModel::EndEdit(BOOL commit)
{
    if (!IsEditing())
        return FALSE;
    if (!m_editable)
        commit = FALSE;
    const int row = m_editRow;
    const int column = m_editColumn;
    const QString text = m_editorText ? m_editorText() : GetItemText(row, column);
    // The edit state is cleared before anyone is told, so a parent that changes the list in
    // its handler does not end this edit a second time.
    m_editRow = -1;
    m_editColumn = -1;
    emit editEnded();
    if (!commit || !IsValidIndex(row) || column >= GetColumnCount()
        || text.compare(TextOf(m_rows[row], column), Qt::CaseSensitive) == 0)
        return FALSE;
    OwnCells(m_rows[row]);
    m_rows[row].texts[column] = text;
    CellsChanged(row, column);
    ForgetSortOrder();
    Notify(WM_REPORT_EDITED, WPARAM(row), LPARAM(column));
    emit edited(row, column);
    return TRUE;
}

// ---- layout and export ----

QVector<int> CReportModel::SpreadWidths(const QVector<int> &widths,
                                        const QVector<int> &minimums,
                                        int total)
{
    QVector<int> result = widths;
    const int count = int(widths.size());
    if (count == 0)
        return result;
    long long sum = 0;
    for (int w : widths)
        sum += w;
    if (sum == total)
        return result;
    for (int i = 0; i < count; ++i) {
        int w;
        if (sum <= 0) {
            // Before the first layout every width may be 0: share the total equally.
            w = total / count;
        } else {
            const float f = float(widths[i]) / float(sum) * float(total);
            w = std::isfinite(f) && std::fabs(f) < 1e9f ? int(f) : 0;
        }
        result[i] = std::max(w, minimums.value(i, 0));
    }
    return result;
}

QByteArray CReportModel::ExportBytes() const
{
    if (m_beforeAllRows)
        m_beforeAllRows();
    QByteArray out;
    if (GetColumnCount() == 0)
        return out;
    // Each field is a quote, a TAB (so spreadsheets keep numbers as text), the text with its
    // quotes doubled, and a quote. Lines are written whole: a cut would split a double-byte
    // character and glue the next row onto the line.
    auto field = [](QString text) {
        text.replace(u"\""_qs, u"\"\""_qs);
        return u"\"\t"_qs + text + u"\""_qs;
    };
    const int language = m_userLanguage ? m_userLanguage : UserLanguage();
    auto writeLine = [&](const QStringList &fields) {
        out += ToOem(fields.join(u',') + u"\r\n"_qs, language);
    };
    QStringList header;
    for (const Column &c : m_columns)
        header.append(field(c.title.left(255)));
    writeLine(header);
    for (const Row &row : m_rows) {
        QStringList fields;
        for (int c = 0; c < GetColumnCount(); ++c)
            fields.append(field(TextOf(row, c)));
        writeLine(fields);
    }
    return out;
}

BOOL CReportModel::ExportText(FILE *file) const
{
    if (!file)
        return FALSE;
    const QByteArray bytes = ExportBytes();
    if (!bytes.isEmpty())
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    return TRUE;
}

// ---- model interface ----

int CReportModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : GetItemCount();
}

int CReportModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : GetColumnCount();
}

static QVariant Alignment(int format)
{
    if (format == 1)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignHCenter | Qt::AlignVCenter));
    if (format == 2)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
}

QVariant CReportModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !IsValidIndex(index.row()) || index.column() >= GetColumnCount())
        return {};
    const Row &row = m_rows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return TextOf(row, column);
    case Qt::TextAlignmentRole:
        return Alignment(m_columns[column].format);
    case Qt::ForegroundRole:
        if (!row.record.textColors.isEmpty() && row.record.textColors[column] != m_defaultText)
            return ToQColor(row.record.textColors[column]);
        return {};
    case Qt::BackgroundRole:
        if (!row.record.bkColors.isEmpty() && row.record.bkColors[column] != m_defaultBk)
            return ToQColor(row.record.bkColors[column]);
        return {};
    case Qt::CheckStateRole:
        if (column == 0 && m_checkBoxes && m_checkStyle != 0)
            return row.check > 0 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole: {
        const int image = ImageOf(row, column);
        if (image >= 0 && image < m_images.size())
            return m_images[image];
        return {};
    }
    case Qt::UserRole:
        return QVariant::fromValue(uint(row.record.userData));
    default:
        return {};
    }
}

QVariant CReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= GetColumnCount())
        return {};
    const Column &c = m_columns[section];
    switch (role) {
    case Qt::DisplayRole:
        return c.title;
    case Qt::TextAlignmentRole:
        return Alignment(c.format);
    case Qt::DecorationRole: {
        const QList<QIcon> &images = m_headerImages.isEmpty() ? m_images : m_headerImages;
        if (c.image >= 0 && c.image < images.size())
            return images[c.image];
        return {};
    }
    default:
        return {};
    }
}

Qt::ItemFlags CReportModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsUserCheckable: the list toggles check boxes itself, on the button press.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
