#include "CmdRequests.h"

#include "platform/text/WFormat.h"

namespace {

std::optional<QString> IfSafe(std::initializer_list<QString> values, QString request)
{
    if (!AreSafeTagValues(values))
        return std::nullopt;
    return request;
}

QString Flag(int value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString DateText(const SYSTEMTIME &t)
{
    return wformat(u"%d-%d-%d %d:%d:%d",
                   int(t.wYear),
                   int(t.wMonth),
                   int(t.wDay),
                   int(t.wHour),
                   int(t.wMinute),
                   int(t.wSecond));
}

} // namespace

bool IsSafeTagValue(const QString &value)
{
    return !value.contains(QLatin1Char('<')) && !value.contains(QLatin1Char('>'));
}

bool AreSafeTagValues(std::initializer_list<QString> values)
{
    for (const QString &v : values) {
        if (!IsSafeTagValue(v))
            return false;
    }
    return true;
}

QString CmdRequest(const QString &action)
{
    return wformat(u"<ACTION>%s</ACTION>", action);
}

std::optional<QString> CmdUserRequest(const QString &action, const QString &user)
{
    return IfSafe({user}, wformat(u"<ACTION>%s</ACTION><USER_NAME>%s</USER_NAME>", action, user));
}

std::optional<QString> CmdUserFieldsRequest(const QString &action, const CMD_USER_FIELDS &f)
{
    return IfSafe(
        {f.user, f.password, f.extension, f.smtpAddr, f.smtpUser, f.smtpPwd, f.emailFrom, f.emailTo},
        wformat(u"<ACTION>%s</ACTION><USER_NAME>%s</USER_NAME><USER_PWD>%s</USER_PWD>"
                u"<EXT_NUM>%s</EXT_NUM><PERMISSION>%d</PERMISSION><EMAIL_OPT>%d"
                u"</EMAIL_OPT><SMTP_ADDR>%s</SMTP_ADDR><SMTP_USER>%s</SMTP_USER>"
                u"<SMTP_PWD>%s</SMTP_PWD><EMAIL_FROM>%s</EMAIL_FROM><EMAIL_TO>%s"
                u"</EMAIL_TO>",
                action,
                f.user,
                f.password,
                f.extension,
                f.permission,
                f.emailOption,
                f.smtpAddr,
                f.smtpUser,
                f.smtpPwd,
                f.emailFrom,
                f.emailTo));
}

std::optional<QString> CmdUserMailRequest(const CMD_USER_FIELDS &f)
{
    return IfSafe({f.user, f.smtpAddr, f.smtpUser, f.smtpPwd, f.emailFrom, f.emailTo},
                  wformat(u"<ACTION>%s</ACTION><USER_NAME>%s</USER_NAME><EMAIL_OPT>%d</EMAIL_OPT>"
                          u"<SMTP_ADDR>%s</SMTP_ADDR><SMTP_USER>%s</SMTP_USER><SMTP_PWD>%s"
                          u"</SMTP_PWD><EMAIL_FROM>%s</EMAIL_FROM><EMAIL_TO>%s</EMAIL_TO>",
                          u"MODIFY_USER",
                          f.user,
                          f.emailOption,
                          f.smtpAddr,
                          f.smtpUser,
                          f.smtpPwd,
                          f.emailFrom,
                          f.emailTo));
}

std::optional<QString> CmdUserPwdRequest(const QString &user, const QString &password)
{
    return IfSafe({user, password},
                  wformat(u"<ACTION>%s</ACTION><USER_NAME>%s</USER_NAME><USER_PWD>%s</USER_PWD>",
                          u"USER_PWD_MODIFY",
                          user,
                          password));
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
    return IfSafe({dhcp, ip, ip2, ip3, mask, gateway, dns, verify},
                  wformat(u"<ACTION>%s</ACTION><DHCPENABLE>%s</DHCPENABLE><IP>%s</IP><IP2>%s</IP2>"
                          u"<IP3>%s</IP3><SUBNETMASK>%s</SUBNETMASK><GATEWAY>%s</GATEWAY><DNS>%s"
                          u"</DNS><VERIFY>%s</VERIFY>",
                          u"NETWORK_SETTING",
                          dhcp,
                          ip,
                          ip2,
                          ip3,
                          mask,
                          gateway,
                          dns,
                          verify));
}

QString CmdPauseRequest(int taskId)
{
    return wformat(u"<ACTION>%s</ACTION><TASKID>%d</TASKID>", u"SEND_FAX_PAUSE", taskId);
}

QString CmdRetryRequest(int taskId, int retryCount)
{
    return wformat(u"<ACTION>%s</ACTION><TASKID>%d</TASKID><RETRY_CNY>%d</RETRY_CNY>",
                   u"SEND_FAX_RETRY",
                   taskId,
                   retryCount);
}

std::optional<QString> CmdDeleteFaxRequest(int taskId, const QString &del, const QString &remove)
{
    return IfSafe({del, remove},
                  wformat(u"<ACTION>%s</ACTION><TASKID>%d</TASKID><DELETE>%s</DELETE><REMOVE>%s"
                          u"</REMOVE>",
                          u"DELETE_FAX",
                          taskId,
                          del,
                          remove));
}

std::optional<QString> CmdDistributeRequest(int taskId, const QString &recvList)
{
    return IfSafe({recvList},
                  wformat(u"<ACTION>%s</ACTION><TASKID>%d</TASKID><RECV_LIST>%s</RECV_LIST>",
                          u"DISTRIBUTE_FAX",
                          taskId,
                          recvList));
}

std::optional<QString> CmdSendFaxStatusRequest(const QString &taskIdList)
{
    return IfSafe({taskIdList},
                  wformat(u"<ACTION>%s</ACTION><TASK_ID_LIST>%s</TASK_ID_LIST>",
                          u"GET_SEND_FAX_STATUS",
                          taskIdList));
}

std::optional<QString> CmdFaxHistoryRequest(const QString &taskIdList,
                                            const QString &user,
                                            const SYSTEMTIME &begin,
                                            const SYSTEMTIME &end,
                                            const QString &type)
{
    return IfSafe({taskIdList, user, type},
                  wformat(u"<ACTION>%s</ACTION><TASK_ID_LIST>%s</TASK_ID_LIST><QY_USER>%s"
                          u"</QY_USER><QY_DTBGN>%s</QY_DTBGN><QY_DTEND>%s</QY_DTEND><QY_TYPE>%s"
                          u"</QY_TYPE>",
                          u"GET_SEND_FAX_STATUS",
                          taskIdList,
                          user,
                          DateText(begin),
                          DateText(end),
                          type));
}

std::optional<QString> CmdSetTimeRequest(const SYSTEMTIME &t,
                                         const QString &fskSync,
                                         int fskTimeZone,
                                         int fskTimeZoneName)
{
    return IfSafe({fskSync},
                  wformat(u"<ACTION>%s</ACTION><YEAR>%d</YEAR><MONTH>%d</MONTH><DAY>%d</DAY>"
                          u"<HOUR>%d</HOUR><MINUTE>%d</MINUTE><SECOND>%d</SECOND><FSK_SYNC>%s"
                          u"</FSK_SYNC><FSK_TIME_ZONE>%d</FSK_TIME_ZONE><FSK_TIME_ZONE_NAME>%d"
                          u"</FSK_TIME_ZONE_NAME>",
                          u"SET_TIME_SETTING",
                          int(t.wYear),
                          int(t.wMonth),
                          int(t.wDay),
                          int(t.wHour),
                          int(t.wMinute),
                          int(t.wSecond),
                          fskSync,
                          fskTimeZone,
                          fskTimeZoneName));
}

QString CmdGetFaxSettingRequest(int line)
{
    return wformat(u"<ACTION>GET_FAX_SETTING</ACTION><LINE_NUM>%d</LINE_NUM>", line);
}

std::optional<QString> CmdSetFaxSettingRequest(const CMD_FAX_SETTING &s, int line)
{
    if (!AreSafeTagValues({s.strTagFormat,
                           s.strCompany,
                           s.strFaxNum,
                           s.strCsid,
                           s.strLocalCode,
                           s.strIpPrf,
                           s.strOutPrf,
                           s.strInPrf,
                           s.strMRecvCode}))
        return std::nullopt;
    QString r = wformat(u"<ACTION>%s</ACTION>", u"SET_FAX_SETTING");
    const auto text = [&r](const char *tag, const QString &v) {
        const QString name = QLatin1String(tag);
        r += QLatin1Char('<') + name + QLatin1Char('>') + v + QStringLiteral("</") + name
             + QLatin1Char('>');
    };
    const auto number = [&r](const char *tag, int v) {
        const QString name = QLatin1String(tag);
        r += QLatin1Char('<') + name + QLatin1Char('>') + QString::number(v) + QStringLiteral("</")
             + name + QLatin1Char('>');
    };
    text("TAG_FORMAT", s.strTagFormat);
    text("COMPANY", s.strCompany);
    text("FAX_NUM", s.strFaxNum);
    text("CSID", s.strCsid);
    number("ECM", s.nEcm);
    number("MAX_SPEED", s.nMaxSpeed);
    number("RECV_SPEED", s.nRecvSpeed);
    number("RINGCNT", s.nRingCnt);
    text("LOCAL_CODE", s.strLocalCode);
    text("IP_PRF", s.strIpPrf);
    text("OUT_PRF", s.strOutPrf);
    text("IN_PRF", s.strInPrf);
    text("AUTO_RECV", Flag(s.bAutoRecv));
    text("MUST_DIV", Flag(s.bMustDiv));
    text("DIS_BEEP", Flag(s.bDisBeep));
    text("RST_LINE", Flag(s.bRstLine));
    text("DIVERR_RECV", Flag(s.bDivErrRecv));
    text("DIS_SEND_VOICE", Flag(s.bDisSendVoice));
    text("DIS_WELCOME", Flag(s.bDisWelcome));
    number("SEND_PRIORITY", s.nSendPriority);
    text("MRECV_CODE", s.strMRecvCode);
    number("LINE_NUM", line);
    return r;
}

std::optional<QString> CmdSetSmtpRequest(const QString &addr,
                                         const QString &user,
                                         const QString &from,
                                         const QString &password)
{
    return IfSafe({addr, user, from, password},
                  wformat(u"<ACTION>%s</ACTION><SMTP_ADDR>%s</SMTP_ADDR><SMTP_USER>%s</SMTP_USER>"
                          u"<EMAIL_ADDR_FROM>%s</EMAIL_ADDR_FROM><SMTP_PWD>%s</SMTP_PWD>",
                          u"SET_PUB_SMTP_SETTING",
                          addr,
                          user,
                          from,
                          password));
}

std::optional<QString> CmdResetRequest(const QString &reason)
{
    return IfSafe({reason},
                  wformat(u"<ACTION>%s</ACTION><REASON>%s</REASON>", u"RESET_SYSTEM", reason));
}

std::optional<QString> CmdSetBindRequest(const QString &bind)
{
    return IfSafe({bind}, wformat(u"<ACTION>%s</ACTION><BIND>%s</BIND>", u"SET_SERVER_BIND", bind));
}

std::optional<QString> CmdServerBusyRequest(const QString &dateTime)
{
    return IfSafe({dateTime},
                  wformat(u"<ACTION>%s</ACTION><DATETIME>%s</DATETIME>",
                          u"GET_SERVER_BUSY",
                          dateTime));
}

QString CmdModifyFaxStatusWord(int status)
{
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
    if (taskId <= 0)
        return std::nullopt;
    const QString cut = remark.left(126);
    return IfSafe({cut},
                  wformat(u"<ACTION>%s</ACTION><TASKID>%d</TASKID><STATUS>%s</STATUS><REMARK>%s"
                          u"</REMARK>",
                          u"MODIFY_FAX",
                          taskId,
                          CmdModifyFaxStatusWord(status),
                          cut));
}

std::optional<QString> CmdDownFileRequest(const QString &file, int bufSize)
{
    return IfSafe({file},
                  wformat(u"<ACTION>%s</ACTION><FILE>%s</FILE><BUFSIZE>%d</BUFSIZE>",
                          u"DOWN_FILE",
                          file,
                          bufSize));
}

std::optional<QString> CmdFaxListRequest(const QString &idxList)
{
    return IfSafe({idxList},
                  wformat(u"<ACTION>%s</ACTION><IDX_LIST>%s</IDX_LIST>",
                          u"GET_FAX_LIST_BY_IDX",
                          idxList));
}

std::optional<QString> CmdUpFileRequest(const QString &file, int bufSize, int fileLen)
{
    return IfSafe({file},
                  wformat(u"<ACTION>%s</ACTION><FILE>%s</FILE><BUFSIZE>%d</BUFSIZE><FILELEN>%d"
                          u"</FILELEN>",
                          u"UP_FILE",
                          file,
                          bufSize,
                          fileLen));
}
