#pragma once

#include "CmdRecords.h"
#include "TagMessage.h"

#include <QString>

#include <optional>

// The request texts of the command connection, as the server reads them, built as tagged
// messages (CTagMessage). A text value holding "<" or ">" is refused (nullopt), and the caller
// reports the value as invalid instead of sending it.

// "<ACTION>%s</ACTION>": the requests without elements.
QString CmdRequest(const QString &action);
// GET_USER_INFO, DELETE_USER.
std::optional<QString> CmdUserRequest(const QString &action, const QString &user);

struct CMD_USER_FIELDS
{
    QString user;
    QString password;
    QString extension;
    int permission = 0;
    int emailOption = 0;
    QString smtpAddr;
    QString smtpUser;
    QString smtpPwd;
    QString emailFrom;
    QString emailTo;
};
// ADD_USER and MODIFY_USER by the administrator.
std::optional<QString> CmdUserFieldsRequest(const QString &action, const CMD_USER_FIELDS &f);
// MODIFY_USER for an account's own mail options.
std::optional<QString> CmdUserMailRequest(const CMD_USER_FIELDS &f);
std::optional<QString> CmdUserPwdRequest(const QString &user, const QString &password);

std::optional<QString> CmdNetworkSettingRequest(const QString &dhcp,
                                                const QString &ip,
                                                const QString &ip2,
                                                const QString &ip3,
                                                const QString &mask,
                                                const QString &gateway,
                                                const QString &dns,
                                                const QString &verify);

QString CmdPauseRequest(int taskId);
// RETRY_CNY is the element's name on the wire.
QString CmdRetryRequest(int taskId, int retryCount);
std::optional<QString> CmdDeleteFaxRequest(int taskId, const QString &del, const QString &remove);
std::optional<QString> CmdDistributeRequest(int taskId, const QString &recvList);
std::optional<QString> CmdSendFaxStatusRequest(const QString &taskIdList);
std::optional<QString> CmdFaxHistoryRequest(const QString &taskIdList,
                                            const QString &user,
                                            const SYSTEMTIME &begin,
                                            const SYSTEMTIME &end,
                                            const QString &type);
std::optional<QString> CmdSetTimeRequest(const SYSTEMTIME &t,
                                         const QString &fskSync,
                                         int fskTimeZone,
                                         int fskTimeZoneName);
QString CmdGetFaxSettingRequest(int line);
// Flags go out as "true" or "false".
std::optional<QString> CmdSetFaxSettingRequest(const CMD_FAX_SETTING &s, int line);
std::optional<QString> CmdSetSmtpRequest(const QString &addr,
                                         const QString &user,
                                         const QString &from,
                                         const QString &password);
std::optional<QString> CmdResetRequest(const QString &reason);
std::optional<QString> CmdSetBindRequest(const QString &bind);
std::optional<QString> CmdServerBusyRequest(const QString &dateTime);
// A received fax's new state. nullopt for a TASK_ID of 0 or below. STATUS is the server's word
// for the fax status (11-15, 0 "nc", else empty); the remark is cut to 126 characters.
std::optional<QString> CmdModifyFaxRequest(int taskId, int status, const QString &remark);
QString CmdModifyFaxStatusWord(int status);
std::optional<QString> CmdDownFileRequest(const QString &file, int bufSize);
std::optional<QString> CmdFaxListRequest(const QString &idxList);
std::optional<QString> CmdUpFileRequest(const QString &file, int bufSize, int fileLen);
