#pragma once

#include <QString>

// What the client does by itself with a received or successfully sent fax ("UserSetting.ini",
// section "AutoExportOptions"): save it as TIFF or PDF into a folder, with optional
// sub-folders, and/or print it on a chosen printer.
struct AutoExportOptions
{
    struct Side
    {
        bool autoSaveAs = false;
        bool saveSubfolder = true;
        QString path;
        int type = 0;      // 0 "*.tif", 1 "*.pdf"
        int subFolder = 0; // 0 <User>, 1 <User>/<Fax No.>, 2 <User>/<Contacts>
        bool autoPrint = false;
        QString printerName;
        QString driverName;
    };
    Side recv;
    Side send;

    // Every key of both sides as the file holds them (the defaults where one is missing).
    static AutoExportOptions Read(const QString &iniPath);
};
