/*
 * Holds the working copy of the automatic export options together with the list of printers to
 * choose from. Load fills the list, PrinterIndex turns a stored name into a position in it, and
 * Apply turns chosen positions back into names, then writes both sides to the ini file. Positions
 * are valid only for the list of the latest Load.
 */
#include "AutoExportSettings.h"

#include "common/IniFile.h"

namespace {
const auto kSection = u"AutoExportOptions";
}

CAutoExportSettings::CAutoExportSettings(QString iniPath,
                                         const AutoExportOptions &app,
                                         IPrinterEnum &printers)
    : m_iniPath(std::move(iniPath))
    , m_options(app)
    , m_enum(printers)
{}

void CAutoExportSettings::Load()
{
    // The options are the application's copy, read from the file at its start and kept as
    // each Apply wrote them: the file is not read again.
    m_printers.clear();
    // The list is emptied first, so printers from an earlier Load do not linger.
    m_listed = m_enum.EnumPrinters(&m_printers);
}

// The name must match exactly, including case. The result -1 can be given to Apply, which then
// keeps the stored printer.
int CAutoExportSettings::PrinterIndex(const QString &name) const
{
    for (size_t i = 0; i < m_printers.size(); ++i) {
        if (m_printers[i].name == name)
            return int(i);
    }
    return -1;
}

// Works only on the options passed in. The sub-folder kind needs two switches: with saving off it
// is disabled even if saveSubfolder is on. The printer choice depends on autoPrint alone.
std::map<int, bool> CAutoExportSettings::EnabledControls(const AutoExportOptions &o)
{
    const bool recvSave = o.recv.autoSaveAs;
    const bool sendSave = o.send.autoSaveAs;
    return {
        {IDC_RECV_PRINTER, o.recv.autoPrint},
        {IDC_RECV_PATH, recvSave},
        {IDC_RECV_BROWSE, recvSave},
        {IDC_RECV_TYPE, recvSave},
        {IDC_RECV_SUBFOLDER, recvSave},
        {IDC_RECV_SUBFOLDER_KIND, recvSave && o.recv.saveSubfolder},
        {IDC_SEND_PRINTER, o.send.autoPrint},
        {IDC_SEND_PATH, sendSave},
        {IDC_SEND_BROWSE, sendSave},
        {IDC_SEND_TYPE, sendSave},
        {IDC_SEND_SUBFOLDER, sendSave},
        {IDC_SEND_SUBFOLDER_KIND, sendSave && o.send.saveSubfolder},
    };
}

CAutoExportSettings::ApplyResult CAutoExportSettings::Apply(int recvPrinter,
                                                            int sendPrinter,
                                                            AutoExportOptions *applied)
{
    // Both sides are checked before anything is changed, so NeedPath leaves the printer names and
    // the file untouched. An empty path is accepted while saving is off.
    if ((m_options.recv.autoSaveAs && m_options.recv.path.isEmpty())
        || (m_options.send.autoSaveAs && m_options.send.path.isEmpty()))
        return NeedPath;
    auto pick = [this](AutoExportOptions::Side &s, int index) {
        // An index outside the list keeps the old name and driver, so a stored printer that is not
        // listed at the moment is not lost. The sign is tested first, because -1 as size_t would
        // be a huge number.
        if (index >= 0 && size_t(index) < m_printers.size()) {
            s.printerName = m_printers[size_t(index)].name;
            s.driverName = m_printers[size_t(index)].driver;
        }
    };
    // Has to come before the writing below, which takes the names from m_options.
    pick(m_options.recv, recvPrinter);
    pick(m_options.send, sendPrinter);

    CIniFile ini;
    ini.SetPathName(m_iniPath);
    // These keys must stay the same as those in AutoExportOptions::Read, or a saved value would be
    // replaced by its default at the next read.
    auto side = [&](const AutoExportOptions::Side &s, const QString &p) {
        const auto key = [&p](const char *k) { return p + QLatin1String(k); };
        ini.WriteBool(kSection, key("AutoSaveAs"), s.autoSaveAs);
        ini.WriteBool(kSection, key("SaveSubfolder"), s.saveSubfolder);
        ini.WriteString(kSection, key("AutoSaveAsPath"), s.path);
        ini.WriteInt(kSection, key("AutoSaveAsType"), s.type, 10);
        ini.WriteInt(kSection, key("AutoSaveAsSubFolder"), s.subFolder, 10);
        ini.WriteBool(kSection, key("AutoPrint"), s.autoPrint);
        ini.WriteString(kSection, key("AutoPrintPrinterName"), s.printerName);
        ini.WriteString(kSection, key("AutoPrintDriverName"), s.driverName);
    };
    side(m_options.recv, QStringLiteral("RecvFax"));
    side(m_options.send, QStringLiteral("SendFax"));
    // The caller may pass null; otherwise it receives the options with the newly picked printers,
    // as they were written.
    if (applied)
        *applied = m_options;
    return Applied;
}
