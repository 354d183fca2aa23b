/*
 * Opens a fax record either in the client's document or in the separate viewer program. Both ways
 * build the file path from the record, the program folder and the account name, and both turn away
 * a record for which SafeFaxFileName returns nothing. The viewer way runs in a fixed order: header
 * from the record, sidecar beside the fax file, then the launch with the path and a mode switch.
 * OnCommand leads the list commands to the viewer way and does not pass its result on.
 */
#include "client/app/doc/FaxOpener.h"

#include "client/app/doc/FaxDoc.h"
#include "client/app/doc/ViewerLauncher.h"
#include "client/app/view/FaxListController.h"
#include "client/app/view/FaxListIds.h"
#include "client/store/FaxRecord.h"
#include "common/LogFile.h"
#include "platform/text/WFormat.h"
#include "platform/ui/MessageBox.h"

#include <cstring>

using namespace FaxListIds;

CFaxOpener::CFaxOpener(CFaxDoc *doc,
                       IViewerLauncher &launcher,
                       const QString &programFolder,
                       const QString &installFolder,
                       const QString &accountName)
    : m_doc(doc)
    , m_launcher(launcher)
    , m_programFolder(programFolder)
    , m_installFolder(installFolder)
    , m_accountName(accountName)
{}

QString CFaxOpener::ViewerProgram() const
{
    // No separator is added, so m_installFolder has to end with one: "C:/App/" gives
    // "C:/App/Lintrel".
    return m_installFolder + QStringLiteral("Lintrel");
}

// Each switch starts with a space because it is appended straight to the path: "a.tif" with
// MODE_REPLY becomes "a.tif /reply". MODE_VIEW has no case of its own and gets " /view" from the
// default, as does an unknown mode.
QString CFaxOpener::ViewerSwitch(int mode)
{
    switch (mode) {
    case MODE_FORWARD:
        return QStringLiteral(" /fwd");
    case MODE_REPLY:
        return QStringLiteral(" /reply");
    case MODE_EDIT:
        return QStringLiteral(" /edit");
    case MODE_SEND:
        return QStringLiteral(" /send");
    case MODE_TRANSREPORT:
        return QStringLiteral(" /transreport");
    default:
        return QStringLiteral(" /view");
    }
}

FAX_HEADER CFaxOpener::ViewerHeader(const CFaxRecord &record, int mode)
{
    // The display name replaces the sender in a copy, so the caller's record keeps its own sender.
    CFaxRecord copy = record;
    if (!record.m_ContactName.isEmpty())
        copy.m_Sender = record.m_ContactName;
    FAX_HEADER header;
    copy.ToHeader(&header);
    auto zero = [&header](size_t offset, size_t size) {
        std::memset(header.bytes + offset, 0, size);
    };
    using namespace FaxHeaderField;
    if (mode == MODE_FORWARD || mode == MODE_REPLY) {
        zero(DateTimePlan, SystemTime);
        zero(DateTimeStop, SystemTime);
        zero(TimeLimitStart, SystemTime);
        zero(TimeLimitEnd, SystemTime);
        zero(DisableSvrHeader, 4);
        zero(DisableDialPrefix, 4);
        if (mode == MODE_FORWARD)
            zero(Phone, ShortText);
    }
    // Outside the condition above, so the task group is cleared for view, edit and report too.
    zero(TaskGroup, 4);
    return header;
}

void CFaxOpener::OpenFaxInFrame(const CFaxRecord &record, QString &openFile)
{
    if (!m_doc)
        return;
    WriteLog(nullptr, u"OpenFaxInFrame +++\r\n");
    const QString path = record.GetFilePath(m_programFolder, m_accountName);
    // openFile belongs to the caller and is set here, so a second call for the same path does not
    // load the file again. The remark is taken in the same step.
    if (!SafeFaxFileName(record.m_FileName).isEmpty() && path != openFile) {
        openFile = path;
        m_strOpenRemark = record.m_Remark;
        m_doc->OnOpenDocument(path);
    }
    WriteLog(nullptr, u"OpenFaxInFrame ---\r\n");
}

bool CFaxOpener::OpenFaxInViewer(const CFaxRecord &record, int mode)
{
    const QString path = record.GetFilePath(m_programFolder, m_accountName);
    WriteLog(nullptr, u"OpenFaxInViewer %s\r\n", path);
    if (SafeFaxFileName(record.m_FileName).isEmpty())
        return false;
    // The suffix follows the whole name: "a.tif" gets "a.tif.ffd". If the write fails, the viewer
    // is not started.
    if (!WriteFaxSidecar(path + QStringLiteral(".ffd"), ViewerHeader(record, mode))) {
        WriteLog(nullptr, u"OpenFaxInViewer sidecar not written\r\n");
        return false;
    }
    const QString program = ViewerProgram();
    const QString parameters = path + ViewerSwitch(mode);
    WriteLog(nullptr, u"OpenFaxInViewer app = %s\r\n", program);
    WriteLog(nullptr, u"OpenFaxInViewer param = %s\r\n", parameters);
    if (!m_launcher.Launch(program, parameters)) {
        MessageBox(0, wformat(u"Lintrel excute failed - %s!", program), QString(), MB_OK);
        return false;
    }
    return true;
}

bool CFaxOpener::OnCommand(UINT id, CFaxListController &lists)
{
    switch (id) {
    case ID_EDIT:
    case ID_FORWARD:
        // Only while the pane shows a fax.
        if (m_doc && !m_doc->GetPathName().isEmpty()) {
            if (const CFaxRecord *record = lists.GetSelectedFax())
                OpenFaxInViewer(*record, id == ID_EDIT ? MODE_EDIT : MODE_FORWARD);
        }
        // True means the command belongs here, even if no fax was selected and nothing was opened.
        return true;
    case ID_TRANSMISSION_REPORT: {
        // The report needs the send list in front with exactly one row selected; a missing model
        // counts as no selection.
        const CReportModel *model = lists.Model(IDC_LIST_SEND);
        if (lists.CurrentListId() == IDC_LIST_SEND && model
            && model->GetItemCountByState(RC_ITEM_SELECTED) == 1) {
            if (const CFaxRecord *record = lists.GetSelectedFax())
                OpenFaxInViewer(*record, MODE_TRANSREPORT);
        }
        return true;
    }
    default:
        return false;
    }
}
