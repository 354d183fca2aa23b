/*
 * Compares the date and time formatter with QLocale, which serves as the reference. For each
 * locale and date, the expected text is put together from the short date pattern, a blank and the
 * long time pattern without its zone. Dates that are not valid are tested apart and must give no
 * text.
 */
#include "client/app/view/LocalDateFormat.h"
#include "platform/db/OleDateTime.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>

namespace {

// The compiled patterns give exactly what QLocale gives, in the client's seven languages and
// in locales whose patterns or digits it leaves to QLocale.
TEST(LocalDateFormatTest, SameTextAsTheLocale)
{
    const char *names[] = {"en_US",
                           "es_ES",
                           "ru_RU",
                           "zh_CN",
                           "zh_TW",
                           "ja_JP",
                           "ko_KR",
                           "de_DE",
                           "fr_FR",
                           "en_GB",
                           "C",
                           "ar_EG",
                           "fa_IR",
                           "hi_IN",
                           "pt_BR",
                           "it_IT",
                           "th_TH",
                           "he_IL"};
    // These mix one-digit and two-digit fields, midnight, noon, hours on both sides of noon and a
    // year of three digits, where padding and day periods differ.
    const COleDateTime dates[] = {
        {2026, 3, 4, 5, 6, 7},
        {1999, 12, 31, 23, 59, 59},
        {2000, 1, 1, 0, 0, 0},
        {2026, 11, 22, 12, 0, 1},
        {105, 7, 8, 13, 30, 0},
    };
    for (const char *name : names) {
        const QLocale locale(QString::fromLatin1(name));
        const CLocalDateFormat format(locale);
        // Compiled where the digits are 0-9 (zh_TW's day period is left to QLocale).
        EXPECT_EQ(format.IsCompiled(), locale.zeroDigit() == u"0"_qs && locale.name() != u"zh_TW")
            << name;
        QString time = locale.timeFormat(QLocale::LongFormat);
        // The zone letters go because a COleDateTime carries no zone, and the trim takes the blank
        // they leave: "h:mm:ss AP t" becomes "h:mm:ss AP".
        time.remove(u't');
        time = time.trimmed();
        for (const COleDateTime &d : dates) {
            const QString expected
                = locale.toString(QDate(d.GetYear(), d.GetMonth(), d.GetDay()),
                                  locale.dateFormat(QLocale::ShortFormat))
                  + u' ' + locale.toString(QTime(d.GetHour(), d.GetMinute(), d.GetSecond()), time);
            EXPECT_EQ(format.Format(d), expected) << name << " " << d.Format().toStdString();
        }
    }
}

TEST(LocalDateFormatTest, NoTextForADateThatIsNotValid)
{
    const CLocalDateFormat format(QLocale(QLocale::English, QLocale::UnitedStates));
    // Invalid and null are separate states, so both are tried. QString() equals any empty string,
    // so this does not tell a null text from an empty one.
    EXPECT_EQ(format.Format(COleDateTime::Invalid()), QString());
    EXPECT_EQ(format.Format(COleDateTime::Null()), QString());
    EXPECT_EQ(format.Format(COleDateTime(2026, 3, 4, 17, 6, 7)), u"3/4/26 5:06:07 PM"_qs);
}

} // namespace
