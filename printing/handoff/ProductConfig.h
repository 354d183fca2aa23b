#pragma once

#include <QString>

// The product values that the installation leaves in the machine hive of the registry stand-in
// (registry.ini of the program folder), key "SOFTWARE\Quorin\Orvane":
//   APP_PATH     the client's folder; file names of the client's folder are appended to it
//   SupportList  the extensions the file-manager action serves, lower case, each enclosed in
//                '|' with the bars shared by neighbours: "|pdf|doc|txt|"
// Only read here: a missing key stays missing.
class CProductConfig
{
public:
    static constexpr char16_t Key[] = u"SOFTWARE\\Quorin\\Orvane";
    // The readers' buffers: 520 bytes for APP_PATH, 2048 for SupportList, terminator included.
    // A longer value does not fit and is not read (cut short, it would name another path).
    static constexpr int AppPathMax = 259;
    static constexpr int SupportListMax = 1023;

    // APP_PATH, ending in '/' (a trailing '\' of a value written on Windows becomes '/').
    // False when absent, empty or too long.
    static bool ReadAppPath(QString *folder);
    // SupportList; false when absent or too long.
    static bool ReadSupportList(QString *list);

    // Whether `extension` (the text after a path's last '.') is listed: "|ext|", lower-cased,
    // is a substring of the list. An extension of more than four characters never is.
    static bool IsSupportedExtension(const QString &supportList, const QString &extension);
};
