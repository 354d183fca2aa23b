#pragma once

#include "platform/base/WinTypes.h"

// Texts of the export, print, OCR and download dialogs in the client's string table.
constexpr UINT IDS_MESSAGE_CAPTION = 10003; // "Orvane Message"
constexpr UINT IDS_CHOOSE_PATH = 51499;
constexpr UINT IDS_DOWNLOAD_FAILED = 52501;
constexpr UINT IDS_NEED_MORE_PARAMETERS = 52502;
constexpr UINT IDS_GET_FAX_LIST_FAILED = 52503;
constexpr UINT IDS_FAX_SHARE = 52506;
constexpr UINT IDS_OCR_RECOGNIZING = 52509;
constexpr UINT IDS_OCR_NOT_INSTALLED = 52510;
constexpr UINT IDS_OCR_DONE = 52512;
constexpr UINT IDS_OCR_ERROR = 52513;
constexpr UINT IDS_CHOOSE_DIRECTORY = 52561;
