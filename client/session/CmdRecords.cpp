/*
 * Turns the tagged text of server replies into records. The small helpers fetch one value by its
 * tag and give it as a number, a text or a flag, and the parsers assemble the records from these.
 * ParseTimeSetting checks its date both before and after the shift to local time and writes to the
 * caller's record only once both checks pass. ParseFaxSetting makes no range checks and reports no
 * failure.
 */
#include "CmdRecords.h"

#include "LoginThread.h"
#include "platform/text/CrtInt.h"

#include <QDateTime>

namespace {

int Number(const QString &reply, const char *tag)
{
    return CrtAtoI(CLoginThread::GetValue(reply, QLatin1String(tag)));
}

QString Text(const QString &reply, const char *tag)
{
    return CLoginThread::GetValue(reply, QLatin1String(tag));
}

int Flag(const QString &reply, const char *tag)
{
    // The comparison ignores case, but "1", "yes" or an empty value gives 0.
    return Text(reply, tag).toLower() == QLatin1String("true") ? 1 : 0;
}

} // namespace

bool IsValidSystemTime(const SYSTEMTIME &t)
{
    if (t.wYear < 100 || t.wYear > 9999 || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59)
        return false;
    // QDate knows the leap years: 29 February passes for 2024 and fails for 2023. The weekday and
    // the milliseconds are not looked at.
    return QDate::isValid(t.wYear, t.wMonth, t.wDay);
}

bool ParseTimeSetting(const QString &reply, LONG biasMinutes, CMD_TIME_SETTING *record)
{
    // Out-of-range numbers must not wrap into a valid date: check them before narrowing.
    const int year = Number(reply, "YEAR");
    const int month = Number(reply, "MONTH");
    const int day = Number(reply, "DAY");
    const int hour = Number(reply, "HOUR");
    const int minute = Number(reply, "MINUTE");
    const int second = Number(reply, "SECOND");
    // Narrowed to 16 bits, a year of 67560 would turn into 2024 and pass as valid.
    const auto inWord = [](int v) { return v >= 0 && v <= 0xFFFF; };
    if (!inWord(year) || !inWord(month) || !inWord(day) || !inWord(hour) || !inWord(minute)
        || !inWord(second))
        return false;
    SYSTEMTIME t;
    t.wYear = WORD(year);
    t.wMonth = WORD(month);
    t.wDay = WORD(day);
    t.wHour = WORD(hour);
    t.wMinute = WORD(minute);
    t.wSecond = WORD(second);
    if (!IsValidSystemTime(t))
        return false;
    const QDateTime utc(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
    // The bias is subtracted: for UTC+8 it is -480, so 28800 seconds are added and 20:00 on 31
    // December becomes 04:00 on 1 January. QDateTime carries the day, month and year.
    const QDateTime local = utc.addSecs(-qint64(biasMinutes) * 60);
    const QDate d = local.date();
    const QTime tm = local.time();
    // The shift can leave the range that was checked before: late on 31 December 9999 UTC may
    // already be year 10000 in local time.
    if (d.year() < 100 || d.year() > 9999)
        return false;
    record->time.wYear = WORD(d.year());
    record->time.wMonth = WORD(d.month());
    // Qt counts Monday as 1 to Sunday as 7, while SYSTEMTIME has Sunday as 0; the remainder
    // changes only Sunday.
    record->time.wDayOfWeek = WORD(d.dayOfWeek() % 7);
    record->time.wDay = WORD(d.day());
    record->time.wHour = WORD(tm.hour());
    record->time.wMinute = WORD(tm.minute());
    record->time.wSecond = WORD(tm.second());
    record->time.wMilliseconds = 0;
    // Flag is not used here, as it would also accept "true" in lower case.
    record->nFskSync = Text(reply, "FSK_SYNC") == QLatin1String("TRUE") ? 1 : 0;
    record->nFskTimeZone = Number(reply, "FSK_TIME_ZONE");
    record->nFskTimeZoneName = Number(reply, "FSK_TIME_ZONE_NAME");
    return true;
}

CMD_FAX_SETTING ParseFaxSetting(const QString &reply)
{
    CMD_FAX_SETTING s;
    s.strCompany = Text(reply, "COMPANY");
    s.strFaxNum = Text(reply, "FAX_NUM");
    s.strCsid = Text(reply, "CSID");
    s.strTagFormat = Text(reply, "TAG_FORMAT");
    s.strMRecvCode = Text(reply, "MRECV_CODE");
    s.nEcm = Number(reply, "ECM");
    s.nMaxSpeed = Number(reply, "MAX_SPEED");
    s.nRingCnt = Number(reply, "RINGCNT");
    s.strOutPrf = Text(reply, "OUT_PRF");
    s.strInPrf = Text(reply, "IN_PRF");
    s.strIpPrf = Text(reply, "IP_PRF");
    s.strLocalCode = Text(reply, "LOCAL_CODE");
    s.bAutoRecv = Flag(reply, "AUTO_RECV");
    s.bDivErrRecv = Flag(reply, "DIVERR_RECV");
    s.bDisSendVoice = Flag(reply, "DIS_SEND_VOICE");
    s.bDisWelcome = Flag(reply, "DIS_WELCOME");
    s.nSupportSpeed = Number(reply, "SUPPORT_SPEED");
    s.nSendPriority = Number(reply, "SEND_PRIORITY");
    s.nLineCnt = Number(reply, "LINE_CNT");
    s.bRstLine = Flag(reply, "RST_LINE");
    s.bMustDiv = Flag(reply, "MUST_DIV");
    s.bDisBeep = Flag(reply, "DIS_BEEP");
    s.nRecvSpeed = Number(reply, "Recv_SPEED");
    return s;
}

QStringList SplitUserList(const QString &list)
{
    // "a,,b," gives "a" and "b", and an empty list gives no entries. Spaces around a name are
    // kept.
    return list.split(QLatin1Char(','), Qt::SkipEmptyParts);
}
