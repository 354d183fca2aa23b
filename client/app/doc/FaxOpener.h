#pragma once

#include "client/store/FaxHeader.h"
#include "platform/base/WinTypes.h"

#include <QString>

class CFaxDoc;
class CFaxListController;
class CFaxRecord;
class IViewerLauncher;

// Opening a fax from the fax lists: in the client's own fax pane (its document), or in the
// viewer program with a mode. Before the viewer starts, the fax's ".ffd" sidecar is written
// anew from the record, so that the viewer finds the record's current values.
class CFaxOpener
{
public:
    // Viewer modes and the switch each appends to the path.
    enum Mode {
        MODE_VIEW = 1,
        MODE_FORWARD = 2,
        MODE_REPLY = 3,
        MODE_EDIT = 4,
        MODE_SEND = 5,
        MODE_TRANSREPORT = 8,
    };

    // doc may be null: the pane does not exist, and nothing opens in it. The fax files lie
    // below programFolder, the viewer in installFolder.
    CFaxOpener(CFaxDoc *doc,
               IViewerLauncher &launcher,
               const QString &programFolder,
               const QString &installFolder,
               const QString &accountName);

    // Loads the record's file into the document unless it is the file already open
    // (`openFile`, the lists' record of it). A record without a file changes nothing.
    void OpenFaxInFrame(const CFaxRecord &record, QString &openFile);
    // Rewrites the sidecar and starts the viewer; false when either failed (the user is told
    // when the viewer could not start).
    bool OpenFaxInViewer(const CFaxRecord &record, int mode);
    // Edit, Forward and Transmission report of the lists; false for other commands.
    bool OnCommand(UINT id, CFaxListController &lists);

    QString OpenRemark() const { return m_strOpenRemark; }
    QString ViewerProgram() const;

    static QString ViewerSwitch(int mode);
    // The sidecar the viewer gets: the record's header with the display name as SENDER;
    // forward and reply clear the plan and limit dates, the server-header and dial-prefix
    // switches (forward also the number); the task group is always 0.
    static FAX_HEADER ViewerHeader(const CFaxRecord &record, int mode);

private:
    CFaxDoc *m_doc;
    IViewerLauncher &m_launcher;
    QString m_programFolder;
    QString m_installFolder;
    QString m_accountName;
    QString m_strOpenRemark;
};
