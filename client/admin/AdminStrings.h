/*
 * Numbers under which the string table holds the console's texts. CAdminFrame::Box takes such a
 * number and loads the text itself, so each value must match its table entry. 0 cannot serve as a
 * failure text, since CAdminFrame::Request takes it as no box.
 */
#pragma once

#include "platform/base/WinTypes.h"

// Texts of the administration console in the client's string table.
constexpr UINT IDS_ADMIN_CAPTION = 10003; // "Orvane Message"
constexpr UINT IDS_UPLOADING = 10012;
constexpr UINT IDS_UPDATE_FILE_ERROR = 10015;
constexpr UINT IDS_UPDATE_DONE = 10016;
constexpr UINT IDS_UPDATE_FAILED = 10017;
// CAdminFrame::Request shows this itself when SendCmd fails, in place of the caller's failTextId.
constexpr UINT IDS_SEND_CMD_FAILED = 10022;
constexpr UINT IDS_SVR_INFO_FAILED = 51468;
constexpr UINT IDS_STORAGE_FORMAT = 51469;
constexpr UINT IDS_SMTP_GET_FAILED = 51470;
constexpr UINT IDS_SMTP_APPLIED = 51471;
constexpr UINT IDS_SMTP_APPLY_FAILED = 51472;
constexpr UINT IDS_LINE_UNKNOWN = 51485;
constexpr UINT IDS_OFFLINE = 51489;
constexpr UINT IDS_REBOOT_ASK = 51502;
constexpr UINT IDS_LINE_NC = 52476;
constexpr UINT IDS_LINE_LINE = 52477;
constexpr UINT IDS_LINE_IDLE = 52478;
constexpr UINT IDS_LINE_PICKUP = 52479;
constexpr UINT IDS_LINE_SENDING = 52480;
constexpr UINT IDS_LINE_RECVING = 52481;
constexpr UINT IDS_LINE_RINGING = 52482;
constexpr UINT IDS_NEED_PARAMETERS = 52502;
constexpr UINT IDS_REBOOT_OK = 52514;
constexpr UINT IDS_REBOOT_FAILED = 52515;
constexpr UINT IDS_UPLOAD_FAILED = 52525;
