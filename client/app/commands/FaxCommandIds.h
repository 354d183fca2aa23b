#pragma once

#include "platform/base/WinTypes.h"

// The commands of the fax lists that open tools rather than act on faxes, and the texts of
// the fax commands in the client's string table. The fax commands themselves are in
// client/app/view/FaxListIds.h.
namespace FaxCommandIds {

constexpr UINT ID_FAX_TO_EMAIL_SETUP = 32825;
constexpr UINT ID_CHANGE_PASSWORD = 32824;
constexpr UINT ID_PROGRAM_OPTIONS = 32834;
constexpr UINT ID_ROTATE_PAGE = 32841;
constexpr UINT ID_FORMAT_CONVERTING = 32842;
constexpr UINT ID_AUTO_EXPORT = 32843;
constexpr UINT ID_OCR_OPTIONS = 32846;
constexpr UINT ID_LANGUAGE = 32859;
constexpr UINT ID_SCAN_SETTINGS = 32860;
constexpr UINT ID_CONTACTS = 1114;
constexpr UINT ID_SIGNATURE_LIBRARY = 1115;

constexpr UINT IDS_OFFLINE_UNAVAILABLE = 51489;
constexpr UINT IDS_MAIL_SUBJECT = 51490;
constexpr UINT IDS_MAIL_BLOCK = 51491;
constexpr UINT IDS_BOUND_NOT_CONNECTED = 51507;
constexpr UINT IDS_FORMAT_CONVERTING = 52508;
constexpr UINT IDS_REPLIED_MARK = 52530;
constexpr UINT IDS_DISTRIBUTE_MARK = 52537;
constexpr UINT IDS_LISTEN_IN_FILE = 52548;
constexpr UINT IDS_PRINTED_MARK = 53446;
constexpr UINT IDS_DELETE_OFFLINE = 53890;
constexpr UINT IDS_SEND_COMMAND_FAILED = 10022;
constexpr UINT IDS_GET_USER_INFO_FAILED = 10028;
constexpr UINT IDS_MODIFY_USER_FAILED = 10038;
constexpr UINT IDS_INVALID_CHAR = 61446;

} // namespace FaxCommandIds
