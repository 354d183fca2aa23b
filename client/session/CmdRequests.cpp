/*
 * Builds the text of the commands for the server: each function starts a tag message with an
 * action, adds its fields in a fixed order and returns the result. Builders that put a caller's
 * text into a field end in Text() and return an optional, so the caller has to test it before
 * sending. Those with no fields, or with numbers alone, end in Unchecked() and return a plain
 * string. Nothing is sent or remembered here.
 */
#include "CmdRequests.h"

#include "platform/text/WFormat.h"

namespace {

QString Flag(int value)
{
    // Any non-zero value counts as true. The words are the ones that the reply parser for fax
    // settings reads back as 1 and 0.
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString DateText(const SYSTEMTIME &t)
{
    // Numbers are not padded with zeros: 5 March 2024, 09:07:00 becomes "2024-3-5 9:7:0". The
    // weekday and the milliseconds are left out.
    return wformat(u"%d-%d-%d %d:%d:%d",
                   int(t.wYear),
                   int(t.wMonth),
                   int(t.wDay),
                   int(t.wHour),
                   int(t.wMinute),
                   int(t.wSecond));
}

} // namespace

QString CmdRequest(const QString &action)
{
    // The result cannot signal a refused text, so the action should be a fixed command word and
    // not something a user typed.
    return CTagMessage(action).Unchecked();
}

std::optional<QString> CmdUserRequest(const QString &action, const QString &user)
{
    return CTagMessage(action).Add(u"USER_NAME", user).Text();
}

std::optional<QString> CmdUserFieldsRequest(const QString &action, const CMD_USER_FIELDS &f)
{
    // The action is a parameter, so one field list can serve several commands. Each field is added
    // even when it is empty, the two passwords included, so the caller has to fill the whole
    // record and not just what changed.
    return CTagMessage(action)
        .Add(u"USER_NAME", f.user)
        .Add(u"USER_PWD", f.password)
        .Add(u"EXT_NUM", f.extension)
        .Add(u"PERMISSION", f.permission)
        .Add(u"EMAIL_OPT", f.emailOption)
        .Add(u"SMTP_ADDR", f.smtpAddr)
        .Add(u"SMTP_USER", f.smtpUser)
        .Add(u"SMTP_PWD", f.smtpPwd)
        .Add(u"EMAIL_FROM", f.emailFrom)
        .Add(u"EMAIL_TO", f.emailTo)
        .Text();
}

std::optional<QString> CmdUserMailRequest(const CMD_USER_FIELDS &f)
{
    // The same action word can be given to CmdUserFieldsRequest, but this message leaves out the
    // password, the extension and the permission; whatever the record holds in those three is not
    // sent.
    return CTagMessage(u"MODIFY_USER")
        .Add(u"USER_NAME", f.user)
        .Add(u"EMAIL_OPT", f.emailOption)
        .Add(u"SMTP_ADDR", f.smtpAddr)
        .Add(u"SMTP_USER", f.smtpUser)
        .Add(u"SMTP_PWD", f.smtpPwd)
        .Add(u"EMAIL_FROM", f.emailFrom)
        .Add(u"EMAIL_TO", f.emailTo)
        .Text();
}

std::optional<QString> CmdUserPwdRequest(const QString &user, const QString &password)
{
    return CTagMessage(u"USER_PWD_MODIFY").Add(u"USER_NAME", user).Add(u"USER_PWD", password).Text();
}

std::optional<QString> CmdNetworkSettingRequest(const QString &dhcp,
                                                const QString &ip,
                                                const QString &ip2,
                                                const QString &ip3,
                                                const QString &mask,
                                                const QString &gateway,
                                                const QString &dns,
                                                const QString &verify)
{
    // All eight parameters have the same type, so two swapped arguments still compile and end up
    // under each other's tag. The addresses are not checked for form here.
    return CTagMessage(u"NETWORK_SETTING")
        .Add(u"DHCPENABLE", dhcp)
        .Add(u"IP", ip)
        .Add(u"IP2", ip2)
        .Add(u"IP3", ip3)
        .Add(u"SUBNETMASK", mask)
        .Add(u"GATEWAY", gateway)
        .Add(u"DNS", dns)
        .Add(u"VERIFY", verify)
        .Text();
}

QString CmdPauseRequest(int taskId)
{
    return CTagMessage(u"SEND_FAX_PAUSE").Add(u"TASKID", taskId).Unchecked();
}

QString CmdRetryRequest(int taskId, int retryCount)
{
    // Neither number is range-checked here, so limits on the retry count are up to the caller.
    return CTagMessage(u"SEND_FAX_RETRY")
        .Add(u"TASKID", taskId)
        .Add(u"RETRY_CNY", retryCount)
        .Unchecked();
}

std::optional<QString> CmdDeleteFaxRequest(int taskId, const QString &del, const QString &remove)
{
    // The two texts are passed on as given; unlike the fax settings they do not go through Flag,
    // so the caller supplies the exact words.
    return CTagMessage(u"DELETE_FAX")
        .Add(u"TASKID", taskId)
        .Add(u"DELETE", del)
        .Add(u"REMOVE", remove)
        .Text();
}

std::optional<QString> CmdDistributeRequest(int taskId, const QString &recvList)
{
    // The receivers travel as one text in a single field, already joined by the caller. The task
    // id is not tested here, unlike in CmdModifyFaxRequest.
    return CTagMessage(u"DISTRIBUTE_FAX").Add(u"TASKID", taskId).Add(u"RECV_LIST", recvList).Text();
}

std::optional<QString> CmdSendFaxStatusRequest(const QString &taskIdList)
{
    return CTagMessage(u"GET_SEND_FAX_STATUS").Add(u"TASK_ID_LIST", taskIdList).Text();
}

std::optional<QString> CmdFaxHistoryRequest(const QString &taskIdList,
                                            const QString &user,
                                            const SYSTEMTIME &begin,
                                            const SYSTEMTIME &end,
                                            const QString &type)
{
    // The action is the same as in CmdSendFaxStatusRequest; the QY_ fields are what sets this
    // message apart. Both dates go through DateText, and nothing here checks that the begin lies
    // before the end.
    return CTagMessage(u"GET_SEND_FAX_STATUS")
        .Add(u"TASK_ID_LIST", taskIdList)
        .Add(u"QY_USER", user)
        .Add(u"QY_DTBGN", DateText(begin))
        .Add(u"QY_DTEND", DateText(end))
        .Add(u"QY_TYPE", type)
        .Text();
}

std::optional<QString> CmdSetTimeRequest(const SYSTEMTIME &t,
                                         const QString &fskSync,
                                         int fskTimeZone,
                                         int fskTimeZoneName)
{
    // The fields go out as they stand, with neither a validity check nor a time zone shift.
    // ParseTimeSetting does shift what it reads, so a record taken from there holds local time,
    // and passing it straight on sends local time.
    return CTagMessage(u"SET_TIME_SETTING")
        .Add(u"YEAR", int(t.wYear))
        .Add(u"MONTH", int(t.wMonth))
        .Add(u"DAY", int(t.wDay))
        .Add(u"HOUR", int(t.wHour))
        .Add(u"MINUTE", int(t.wMinute))
        .Add(u"SECOND", int(t.wSecond))
        .Add(u"FSK_SYNC", fskSync)
        .Add(u"FSK_TIME_ZONE", fskTimeZone)
        .Add(u"FSK_TIME_ZONE_NAME", fskTimeZoneName)
        .Text();
}

QString CmdGetFaxSettingRequest(int line)
{
    return CTagMessage(u"GET_FAX_SETTING").Add(u"LINE_NUM", line).Unchecked();
}

std::optional<QString> CmdSetFaxSettingRequest(const CMD_FAX_SETTING &s, int line)
{
    // Sends the whole record, not just changes: a field left at its default goes out as 0, "false"
    // or empty. To change one setting, start from the record that ParseFaxSetting gave for the
    // same line. Its nSupportSpeed and nLineCnt are read from replies but not sent back.
    return CTagMessage(u"SET_FAX_SETTING")
        .Add(u"TAG_FORMAT", s.strTagFormat)
        .Add(u"COMPANY", s.strCompany)
        .Add(u"FAX_NUM", s.strFaxNum)
        .Add(u"CSID", s.strCsid)
        .Add(u"ECM", s.nEcm)
        .Add(u"MAX_SPEED", s.nMaxSpeed)
        .Add(u"RECV_SPEED", s.nRecvSpeed)
        .Add(u"RINGCNT", s.nRingCnt)
        .Add(u"LOCAL_CODE", s.strLocalCode)
        .Add(u"IP_PRF", s.strIpPrf)
        .Add(u"OUT_PRF", s.strOutPrf)
        .Add(u"IN_PRF", s.strInPrf)
        .Add(u"AUTO_RECV", Flag(s.bAutoRecv))
        .Add(u"MUST_DIV", Flag(s.bMustDiv))
        .Add(u"DIS_BEEP", Flag(s.bDisBeep))
        .Add(u"RST_LINE", Flag(s.bRstLine))
        .Add(u"DIVERR_RECV", Flag(s.bDivErrRecv))
        .Add(u"DIS_SEND_VOICE", Flag(s.bDisSendVoice))
        .Add(u"DIS_WELCOME", Flag(s.bDisWelcome))
        .Add(u"SEND_PRIORITY", s.nSendPriority)
        .Add(u"MRECV_CODE", s.strMRecvCode)
        .Add(u"LINE_NUM", line)
        .Text();
}

std::optional<QString> CmdSetSmtpRequest(const QString &addr,
                                         const QString &user,
                                         const QString &from,
                                         const QString &password)
{
    // The sender's tag is EMAIL_ADDR_FROM here but EMAIL_FROM in the user requests, so the field
    // lists cannot be shared between them.
    return CTagMessage(u"SET_PUB_SMTP_SETTING")
        .Add(u"SMTP_ADDR", addr)
        .Add(u"SMTP_USER", user)
        .Add(u"EMAIL_ADDR_FROM", from)
        .Add(u"SMTP_PWD", password)
        .Text();
}

std::optional<QString> CmdResetRequest(const QString &reason)
{
    return CTagMessage(u"RESET_SYSTEM").Add(u"REASON", reason).Text();
}

std::optional<QString> CmdSetBindRequest(const QString &bind)
{
    return CTagMessage(u"SET_SERVER_BIND").Add(u"BIND", bind).Text();
}

std::optional<QString> CmdServerBusyRequest(const QString &dateTime)
{
    // The time arrives as finished text and does not pass through DateText, so its format is the
    // caller's responsibility.
    return CTagMessage(u"GET_SERVER_BUSY").Add(u"DATETIME", dateTime).Text();
}

QString CmdModifyFaxStatusWord(int status)
{
    // These words go out in the STATUS field exactly as written, "replyed" included, so correcting
    // the spelling would change the message. A code outside the list, such as 10, gives a null
    // string and no error.
    switch (status) {
    case 11:
        return QStringLiteral("unread");
    case 12:
        return QStringLiteral("read");
    case 13:
        return QStringLiteral("replyed");
    case 14:
        return QStringLiteral("forwarded");
    case 15:
        return QStringLiteral("printed");
    case 0:
        return QStringLiteral("nc");
    default:
        return QString();
    }
}

std::optional<QString> CmdModifyFaxRequest(int taskId, int status, const QString &remark)
{
    // An id of 0 or below names no task here, and no message is built.
    if (taskId <= 0)
        return std::nullopt;
    // The remark is cut to its first 126 UTF-16 units: one of 200 loses the last 74, and a shorter
    // one stays whole. A status without a word does not stop the message; STATUS is then added
    // with an empty text.
    return CTagMessage(u"MODIFY_FAX")
        .Add(u"TASKID", taskId)
        .Add(u"STATUS", CmdModifyFaxStatusWord(status))
        .Add(u"REMARK", remark.left(126))
        .Text();
}

std::optional<QString> CmdDownFileRequest(const QString &file, int bufSize)
{
    return CTagMessage(u"DOWN_FILE").Add(u"FILE", file).Add(u"BUFSIZE", bufSize).Text();
}

std::optional<QString> CmdFaxListRequest(const QString &idxList)
{
    return CTagMessage(u"GET_FAX_LIST_BY_IDX").Add(u"IDX_LIST", idxList).Text();
}

std::optional<QString> CmdUpFileRequest(const QString &file, int bufSize, int fileLen)
{
    // The length is an int, so a file size held in 64 bits must be checked against 2147483647
    // before the call. The file itself is not opened here, so the caller has to make sure that the
    // announced length matches what it will send.
    return CTagMessage(u"UP_FILE")
        .Add(u"FILE", file)
        .Add(u"BUFSIZE", bufSize)
        .Add(u"FILELEN", fileLen)
        .Text();
}
