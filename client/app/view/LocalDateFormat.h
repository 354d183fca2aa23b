#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

class COleDateTime;

// The user's date-time format for the rows of the fax lists: the locale's short date, a blank
// and its time with seconds. A list of 100,000 faxes formats 100,000 dates, and QLocale reads
// its patterns anew on every call, so the patterns are compiled once here (with the month and
// day names); a pattern this does not know or a locale with digits other than 0-9 is left to
// QLocale.
class CLocalDateFormat
{
public:
    explicit CLocalDateFormat(const QLocale &locale = QLocale::system());

    // Empty for a date that is not valid.
    QString Format(const COleDateTime &when) const;
    // False when QLocale formats for this locale.
    bool IsCompiled() const { return m_fast; }

private:
    struct Token
    {
        char16_t field = 0; // 0: literal text
        int width = 0;
        QString text;
    };
    static bool Compile(const QString &pattern, QVector<Token> *tokens);
    void Append(QString *out, const QVector<Token> &tokens, const COleDateTime &when) const;

    QLocale m_locale;
    QString m_datePattern, m_timePattern;
    QVector<Token> m_date, m_time;
    QStringList m_shortMonths, m_longMonths, m_shortDays, m_longDays;
    bool m_fast = false;
    bool m_twelveHour = false;
};
