#pragma once

#include "platform/base/WinTypes.h"

#include <QString>
#include <QStringList>

// The records that command replies are read into. They live in this process only.

struct SYSTEMTIME
{
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0;
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// GET_TIME_SETTING: the server's clock in local time, and its caller-id clock options.
struct CMD_TIME_SETTING
{
    SYSTEMTIME time;
    int nFskSync = 0; // 1 only for exactly "TRUE"
    int nFskTimeZone = 0;
    int nFskTimeZoneName = 0;
};

// GET_FAX_SETTING: the settings of one fax line, in the order of the reply's fields. Flags are
// 1 when the value, lower-cased, is "true".
struct CMD_FAX_SETTING
{
    QString strCompany;
    QString strFaxNum;
    QString strCsid;
    QString strTagFormat;
    QString strMRecvCode;
    int nEcm = 0;
    int nMaxSpeed = 0;
    int nRingCnt = 0;
    QString strOutPrf;
    QString strInPrf;
    QString strIpPrf;
    QString strLocalCode;
    int bAutoRecv = 0;
    int bDivErrRecv = 0;
    int bDisSendVoice = 0;
    int bDisWelcome = 0;
    int nSupportSpeed = 0;
    int nSendPriority = 0;
    int nLineCnt = 0;
    int bRstLine = 0;
    int bMustDiv = 0;
    int bDisBeep = 0;
    int nRecvSpeed = 0;
};

// A date the platform's date type accepts: year 100-9999, a real day of the month, h:m:s in range.
bool IsValidSystemTime(const SYSTEMTIME &t);

// Reads the time record of a GET_TIME_SETTING reply and shifts the server's UTC to local time
// by the bias (minutes, UTC = local + bias; daylight saving is ignored, as for fax headers).
// False when the date is not valid.
bool ParseTimeSetting(const QString &reply, LONG biasMinutes, CMD_TIME_SETTING *record);
CMD_FAX_SETTING ParseFaxSetting(const QString &reply);
// USER_LIST split at ",", empty pieces skipped, order kept.
QStringList SplitUserList(const QString &list);
