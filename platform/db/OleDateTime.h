#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// The class library's date type: a civil date and time to the second, with a status.
// The value is kept as seconds from the zero date 1899-12-30 00:00 in 64-bit arithmetic, so
// dates before the zero date (a zero date shifted west, 1899-12-29 16:00) stay correct.
// Valid dates lie in the years 100 to 9999.
class COleDateTime
{
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    // The zero date (1899-12-30 00:00), status valid.
    COleDateTime() = default;
    // An out-of-range part (month 13, 31 February, hour 24 ...) gives status invalid.
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    static COleDateTime GetCurrentTime();
    static COleDateTime Null();
    static COleDateTime Invalid();

    bool SetDateTime(int year, int month, int day, int hour, int minute, int second);
    // "YYYY-MM-DD HH:MM:SS", "YYYY-MM-DD HH:MM", "YYYY-MM-DD" or "HH:MM:SS" (a time alone lies on
    // the zero date, as the databases store it). Anything else gives status invalid.
    bool ParseDateTime(QStringView text);

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    // 1 = Sunday ... 7 = Saturday.
    int GetDayOfWeek() const;

    // Seconds from the zero date; meaningful for a valid date only.
    int64_t SecondsFromZero() const { return m_seconds; }
    static COleDateTime FromSecondsFromZero(int64_t seconds);
    // Adds a span; a result outside the valid years makes the date invalid.
    void AddSeconds(int64_t seconds);

    // strftime-style: %Y %y %m %d %H %I %M %S %p %j %a %A %b %B %c %x %X %%; '#' flag
    // (Windows: no leading zeros) accepted. An invalid or null date formats as the empty text.
    QString Format(QStringView format = u"%Y-%m-%d %H:%M:%S") const;

    bool operator==(const COleDateTime &other) const
    {
        return m_status == other.m_status && m_seconds == other.m_seconds;
    }

private:
    int64_t m_seconds = 0;
    DateTimeStatus m_status = valid;
};

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int64_t &year, unsigned &month, unsigned &day);
