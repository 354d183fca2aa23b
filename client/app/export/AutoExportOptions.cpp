/*
 * Reads the automatic save and print settings of received and sent faxes from one ini section,
 * using the same steps for both sides with a different key prefix.
 */
#include "AutoExportOptions.h"

#include "common/IniFile.h"

AutoExportOptions AutoExportOptions::Read(const QString &iniPath)
{
    CIniFile ini;
    ini.SetPathName(iniPath);
    const auto section = u"AutoExportOptions";
    auto side = [&](const QString &prefix) {
        // "RecvFax" and "AutoPrint" give "RecvFaxAutoPrint". CAutoExportSettings::Apply builds its
        // keys the same way, so a renamed key must change in both places.
        const auto key = [&prefix](const char *name) { return prefix + QLatin1String(name); };
        Side s;
        s.autoSaveAs = ini.GetBool(section, key("AutoSaveAs"), FALSE);
        s.saveSubfolder = ini.GetBool(section, key("SaveSubfolder"), TRUE);
        s.path = ini.GetString(section, key("AutoSaveAsPath"));
        s.type = int(ini.GetUInt(section, key("AutoSaveAsType"), 0));
        s.subFolder = int(ini.GetUInt(section, key("AutoSaveAsSubFolder"), 0));
        s.autoPrint = ini.GetBool(section, key("AutoPrint"), FALSE);
        s.printerName = ini.GetString(section, key("AutoPrintPrinterName"));
        s.driverName = ini.GetString(section, key("AutoPrintDriverName"));
        return s;
    };
    AutoExportOptions options;
    options.recv = side(QStringLiteral("RecvFax"));
    options.send = side(QStringLiteral("SendFax"));
    return options;
}
