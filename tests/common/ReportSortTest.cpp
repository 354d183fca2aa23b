#include "common/ReportSort.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

namespace {

TEST(ReportSort, ComparesCellsByTheFirstRuleThatFitsBoth)
{
    struct Case
    {
        const char16_t *a;
        const char16_t *b;
        int expected;
    };
    const Case cases[] = {
        {u"9", u"10", -1},
        {u"10", u"100", -1},
        {u"1.5", u"2", -1},
        {u"2", u"10%", -1},
        {u"10%", u"1.5", 1},
        {u"3", u"-1", -1}, // both hexadecimal: -1 wraps to 0xFFFFFFFF
        {u"b", u"ab", -1}, // words of a-f are hexadecimal numbers
        {u"2024-01-02 10:00:00", u"2023-12-31 23:00:00", 1},
        {u"2024-01-02", u"Zebra", -1}, // a date against a word is compared as text
        // Times alone, unpadded and short dates, names and AM/PM are dates too.
        {u"9:30", u"10:30", -1},
        {u"9:30:15", u"9:30:05", 1},
        {u"11:00 PM", u"10:30 AM", 1},
        {u"12:15 AM", u"1:00", -1},
        {u"2024-1-5", u"2024-1-10", -1},
        {u"2024/2/1 9:05", u"2024/1/31 23:59", 1},
        {u"5 Jan 2024", u"Feb 1, 2024", -1},
        {u"Monday, January 8, 2024", u"2024-01-07", 1},
        {u"2024-01-01T08:00:00", u"2023-12-31 9:00", 1},
        {u"31 Dec 99", u"1 Jan 2000", -1}, // two-digit years from 1930 to 2029
        // Names with numbers, impossible dates and bare numbers stay texts.
        {u"Contact 123", u"Contact 45", -1},
        {u"Room 9:30", u"Room 10:30", 1},
        {u"2024-2-30", u"2024-2-4", -1},
        {u"25:00", u"9:00", -1},
        {u"1 2 3", u"1 2 10", 1},
        // Fax numbers have more digits than 32 bits hold: compared by value, not all equal.
        {u"123456789", u"987654321", -1},
        {u"987654321", u"123456789", 1},
        {u"00123456789012", u"123456789012", 0},
        {u"5551234567890123456789", u"5551234567890123456788", 1},
        {u"99999999999", u"100000000000", -1},
        // Too large for the 32-bit hexadecimal reading: the decimal rule decides.
        {u"1234567890", u"1.5e3", 1},
        {u"abc", u"abd", -1},
        {u"Apple", u"apple", -1},
        {u"", u"1", -1},
        {u"x", u"x", 0},
    };
    for (const Case &c : cases) {
        const QString a = QString::fromUtf16(c.a);
        const QString b = QString::fromUtf16(c.b);
        const int r = ReportSort::CompareCells(a, b);
        EXPECT_EQ((r > 0) - (r < 0), c.expected) << a.toStdString() << " vs " << b.toStdString();
    }
}

TEST(ReportSort, ComparesDatesInTheLocaleFormat)
{
    // Written the way the user's locale writes them, where text order would differ.
    const QLocale locale = QLocale::system();
    const QString earlier = locale.toString(QDateTime(QDate(2023, 12, 31), QTime(23, 0)),
                                            QLocale::ShortFormat);
    const QString later = locale.toString(QDateTime(QDate(2024, 2, 1), QTime(10, 0)),
                                          QLocale::ShortFormat);
    EXPECT_GT(ReportSort::CompareCells(later, earlier), 0) << later.toStdString();
    EXPECT_LT(ReportSort::CompareCells(earlier, later), 0) << earlier.toStdString();
}

} // namespace
