#pragma once

#include "client/app/export/AutoExportOptions.h"
#include "client/app/export/PrinterEnum.h"

#include <QString>

#include <map>
#include <vector>

// The automatic export settings dialog without its widgets: the application's options (read
// from the file once, at its start), the printer list, the controls that each switch enables,
// and Apply with its check.
class CAutoExportSettings
{
public:
    // Control numbers of the dialog.
    enum : int {
        IDC_SEND_AUTO_PRINT = 1117,
        IDC_SEND_AUTO_SAVE = 1118,
        IDC_SEND_PRINTER = 1119,
        IDC_SEND_PATH = 1120,
        IDC_SEND_BROWSE = 1121,
        IDC_RECV_AUTO_PRINT = 1202,
        IDC_RECV_PRINTER = 1203,
        IDC_RECV_AUTO_SAVE = 1204,
        IDC_RECV_PATH = 1205,
        IDC_RECV_BROWSE = 1206,
        IDC_RECV_SUBFOLDER = 1207,
        IDC_SEND_SUBFOLDER = 1209,
        IDC_RECV_TYPE = 1211,
        IDC_SEND_TYPE = 1212,
        IDC_RECV_SUBFOLDER_KIND = 1213,
        IDC_SEND_SUBFOLDER_KIND = 1214,
    };

    // app: the application's current settings, which the dialog starts from; iniPath: where
    // Apply writes them.
    CAutoExportSettings(QString iniPath, const AutoExportOptions &app, IPrinterEnum &printers);

    // Fills the printer list.
    void Load();
    AutoExportOptions &Options() { return m_options; }
    const std::vector<IPrinterEnum::Printer> &Printers() const { return m_printers; }
    // False when the print system could not be asked.
    bool PrintersListed() const { return m_listed; }
    // Index of a printer name in the list; -1 when it is not there.
    int PrinterIndex(const QString &name) const;

    // Which controls are enabled for the options as they stand.
    static std::map<int, bool> EnabledControls(const AutoExportOptions &options);

    enum ApplyResult { Applied, NeedPath };
    // recvPrinter / sendPrinter: the combo's selected index (-1: none, the names stay). With a
    // save switch on and its path empty nothing is written. On success every key is written
    // and `applied` holds what the application's copies become.
    ApplyResult Apply(int recvPrinter, int sendPrinter, AutoExportOptions *applied);

private:
    QString m_iniPath;
    AutoExportOptions m_options;
    IPrinterEnum &m_enum;
    std::vector<IPrinterEnum::Printer> m_printers;
    bool m_listed = false;
};
