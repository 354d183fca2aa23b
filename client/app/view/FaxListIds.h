#pragma once

#include "platform/base/WinTypes.h"

// The numbers of the fax-list view: its list controls, the folders of the folder tree, the
// commands of its menus and its timers. The list-control numbers double as the names of the
// lists in the controller.
namespace FaxListIds {

// List controls.
constexpr int IDC_LIST_SEND = 1070;
constexpr int IDC_LIST_RECV = 1071;
constexpr int IDC_LIST_DELT = 1072;
constexpr int IDC_LIST_PUB_RECV = 1073;
constexpr int IDC_LIST_PUB_DELT = 1074;
constexpr int IDC_LIST_IMAGE = 1075;
constexpr int IDC_LIST_FOLDER = 1076;

// Folder ids of the folder tree; a user folder carries its database id, above this bound.
constexpr int FOLDER_MY_INBOX = 2;
constexpr int FOLDER_MY_OUTBOX = 3;
constexpr int FOLDER_MY_RECYCLE = 4;
constexpr int FOLDER_PUB_INBOX = 12;
constexpr int FOLDER_PUB_RECYCLE = 13;
constexpr int FOLDER_USER_FIRST = 21;

// Commands.
constexpr UINT ID_FORWARD = 1078;
constexpr UINT ID_REPLY = 1079;
constexpr UINT ID_DELETE = 1080;
constexpr UINT ID_PAUSE = 1081;
constexpr UINT ID_STOP_SENDING = 1082;
constexpr UINT ID_EDIT = 1083;
constexpr UINT ID_MY_INBOX = 1101;
constexpr UINT ID_MY_OUTBOX = 1102;
constexpr UINT ID_MY_RECYCLE = 1103;
constexpr UINT ID_UNDELETE = 1104;
constexpr UINT ID_PUB_INBOX = 1105;
constexpr UINT ID_PUB_RECYCLE = 1107;
constexpr UINT ID_SUBMIT = 1108;
constexpr UINT ID_DISTRIBUTE = 32823;
constexpr UINT ID_MARK_READ = 32831;
constexpr UINT ID_START_LISTEN_IN = 32832;
constexpr UINT ID_LISTEN_ON_SENDING = 32833;
constexpr UINT ID_MARK_UNREAD = 32835;
constexpr UINT ID_ADD_REMARKS = 32837;
constexpr UINT ID_FORWARD_EMAIL = 32838;
constexpr UINT ID_OCR = 32844;
constexpr UINT ID_SAVE_TO_SHARE = 32854;
constexpr UINT ID_RETRY = 32861;
constexpr UINT ID_SAVE_TO_CONTACTS = 32862;
constexpr UINT ID_TRANSMISSION_REPORT = 32875;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;

// The commands on a received fax, in their order: the received lists' context menu, and the
// first group of the main window's Action menu.
inline constexpr UINT kReceivedFaxCommands[] = {ID_REPLY,
                                                ID_FORWARD,
                                                ID_DELETE,
                                                ID_DISTRIBUTE,
                                                ID_ADD_REMARKS,
                                                ID_MARK_READ,
                                                ID_MARK_UNREAD,
                                                ID_FORWARD_EMAIL,
                                                ID_OCR,
                                                ID_SAVE_TO_SHARE,
                                                ID_SAVE_TO_CONTACTS};

// The commands on a sent fax, in their order: the outbox's context menu. Their menu texts
// come first in the string table, in this order.
inline constexpr UINT kSentFaxCommands[] = {ID_STOP_SENDING,
                                            ID_SUBMIT,
                                            ID_DISTRIBUTE,
                                            ID_FORWARD,
                                            ID_RETRY,
                                            ID_DELETE,
                                            ID_ADD_REMARKS,
                                            ID_FORWARD_EMAIL,
                                            ID_OCR,
                                            ID_SAVE_TO_SHARE,
                                            ID_SAVE_TO_CONTACTS,
                                            ID_TRANSMISSION_REPORT};

// Context menus.
constexpr UINT IDR_MENU_SEND = 1020;
constexpr UINT IDR_MENU_DELT = 1021;
constexpr UINT IDR_MENU_PUB_RECV = 1171;
constexpr UINT IDR_MENU_RECV = 1172;

// Timers: mark the selected fax read (one shot), poll the send status.
constexpr UINT TIMER_MARK_READ = 9001;
constexpr UINT TIMER_STATUS_POLL = 9002;
constexpr int MARK_READ_DELAY_MS = 1500;
constexpr int STATUS_POLL_FIRST_MS = 1000;
// Reads the next slice of the long list shown (0 ms: whenever the window is idle).
constexpr UINT TIMER_LOAD_SLICE = 9003;
// The next slice of the outbox faxes restarted after a login (0 ms, as above).
constexpr UINT TIMER_RESET_SLICE = 9004;
// The next queued upload, started once the report of the last one's end has been handled
// (0 ms, as above).
constexpr UINT TIMER_NEXT_UPLOAD = 9005;
// The automatic export and print of faxes just sent, run once the reports that found them
// sent have been stored (0 ms, as above).
constexpr UINT TIMER_SENT_FAX_WORK = 9006;

} // namespace FaxListIds
