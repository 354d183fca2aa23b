#pragma once

#include "platform/base/WinTypes.h"

// Controls of the live-update window (their numbers are their object names).
constexpr int IDC_FILE_LINE = 1000;
constexpr int IDC_FILE_PROGRESS = 1001;
constexpr int IDC_VERSION_LINE = 1002;
constexpr int IDC_TOTAL_PROGRESS = 1003;
constexpr int IDC_CANCEL_UPGRADE = 1004;
constexpr int IDC_HIDE_WINDOW = 1005;
constexpr int IDC_STATUS_LINE = 1006;
constexpr int IDC_SPEED = 1007;
constexpr int IDC_LEARN_FEATURES = 1008;

// Texts of the program's string table (strings/Hollit/<lcid>.tsv).
constexpr UINT IDS_ABOUT_ITEM = 101;
constexpr UINT IDS_CAPTION = 102;
constexpr UINT IDS_TRAY_TIP = 103;
constexpr UINT IDS_SPEED = 104;
constexpr UINT IDS_CHECKING_UPDATE = 105;
constexpr UINT IDS_VERSION_VERIFIED = 106;
constexpr UINT IDS_LATEST_VERSION = 107;
constexpr UINT IDS_ASK_UPGRADE = 108;
constexpr UINT IDS_DOWNLOAD_FINISHED = 109;
constexpr UINT IDS_UPGRADING_FROM = 110;
constexpr UINT IDS_NETWORK_ERROR = 111;
constexpr UINT IDS_DOWNLOADING_FILE = 112;
constexpr UINT IDS_DOWNLOADING_NAME = 113;
constexpr UINT IDS_VERIFY_FAILED = 114;
constexpr UINT IDS_DOWNLOAD_ERROR = 115;
constexpr UINT IDS_DOWNLOAD = 116;
constexpr UINT IDS_INSTALL_ERROR = 117;
constexpr UINT IDS_GIVEN_UP = 101502;
constexpr UINT IDS_OPEN_PACKAGE = 101503; // name, size in bytes, server
constexpr UINT IDS_RUNS_AS_PROGRAM = 101504;
constexpr UINT IDS_LEFT_TO_PACKAGE_MANAGER = 101505; // %1 the downloaded file
constexpr UINT IDS_ASKED_IN_PLAIN_HTTP = 101506;
constexpr UINT IDS_SERVER_UNREACHABLE = 101520; // the error text

// Messages of the window: the worker's WM_USER+120 shows it; the others carry the worker's
// reports, which it posts instead of touching the controls.
constexpr UINT WM_HOLLIT_TRAY = WM_USER + 119;
constexpr UINT WM_HOLLIT_SHOW = WM_USER + 120;
constexpr UINT WM_HOLLIT_TEXT = WM_USER + 121;     // wParam control, payload QString
constexpr UINT WM_HOLLIT_PROGRESS = WM_USER + 122; // wParam control, lParam percent
constexpr UINT WM_HOLLIT_ASK = WM_USER + 123;      // payload CUpdateQuestion
constexpr UINT WM_HOLLIT_TELL = WM_USER + 124;     // payload CUpdateQuestion, not waited for
constexpr UINT WM_HOLLIT_DONE = WM_USER + 125;     // the work is over

// The timer of the speed line.
constexpr UINT_PTR IDT_SPEED = 8899;
