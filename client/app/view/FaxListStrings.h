#pragma once

#include "platform/base/WinTypes.h"

// Ids of the fax-list view's texts in the client's string table.
namespace FaxListStrings {

// Status texts 1..15 at IDS_STATUS_FIRST + STATUS (0 is the empty text).
constexpr UINT IDS_STATUS_FIRST = 53800;
// Priority texts 1..4 at IDS_PRIORITY_FIRST + PRIORITY (0 is the empty text).
constexpr UINT IDS_PRIORITY_FIRST = 53820;
// Column headers, "title,width[,format];..." per list.
constexpr UINT IDS_HEADER_SEND = 53830;
constexpr UINT IDS_HEADER_RECV = 53831;
constexpr UINT IDS_HEADER_DELT = 53832;
constexpr UINT IDS_HEADER_PUB_RECV = 53833;
constexpr UINT IDS_HEADER_PUB_DELT = 53834;
constexpr UINT IDS_HEADER_FOLDER = 53835;
constexpr UINT IDS_INIT_DATABASE = 53840;
constexpr UINT IDS_INIT_MY_INBOX = 53841;
constexpr UINT IDS_INIT_MY_OUTBOX = 53842;
constexpr UINT IDS_INIT_MY_RECYCLE = 53843;
constexpr UINT IDS_INIT_PUB_INBOX = 53844;
constexpr UINT IDS_INIT_PUB_RECYCLE = 53845;
constexpr UINT IDS_UPDATING_STATUS = 53846;
constexpr UINT IDS_DATABASE_ERROR = 53847;
constexpr UINT IDS_ITEMS_SELECTED = 53848;
constexpr UINT IDS_SEND_FAILED = 53849;
constexpr UINT IDS_DIALING = 53850;
constexpr UINT IDS_CONNECTING = 53851;
constexpr UINT IDS_TRAINING = 53852;
constexpr UINT IDS_PAGE_PROGRESS = 53853;
constexpr UINT IDS_PAGES_SENT = 53854;
constexpr UINT IDS_DIALS = 53855;
constexpr UINT IDS_MANUAL_DIAL = 53856;
// The caption of the client's message boxes.
constexpr UINT IDS_CAPTION = 10003;
// Menu entries: IDS_MENU_FIRST + the index of the command in the view's menu table.
constexpr UINT IDS_MENU_FIRST = 53860;

} // namespace FaxListStrings
