#pragma once
// What a scripted run of the client does besides what a user does (build/scripted/Dunmere only,
// never the program in build/bin): read from the environment, for tests and scripts/run
// --offscreen.
//
//   ORVANE_TEST_LOGIN=ACCOUNT   an offline login as ACCOUNT, without the login dialog
//   ORVANE_QUIT_AFTER_MS=N      the program ends N ms after its main window shows
//   ORVANE_SCREENSHOT=FILE      a picture of the main window once My Inbox holds
//                               ORVANE_SCREENSHOT_FAXES rows (at most 30 s later), a line
//                               "INBOX task=N pages=N date=YYYY-MM-DD" for each of its rows, then
//                               the end
//   ORVANE_SEND_FILE=FAX        before the picture, FAX (with its ".ffd" sidecar) is handed to the
//                               main window as the viewer hands it over, and the picture waits
//                               until My Outbox shows it sent (at most 60 s)
//   ORVANE_VIEWER_SHOT=FILE     after the picture, the first fax of My Inbox is opened as a
//                               double click opens it, and once the viewer (the scripted one)
//                               has written its line to FILE (at most 30 s later) the line is
//                               printed as "VIEWER <line>", then the end

#include "common/HandOverBlock.h"

#include <QDeadlineTimer>
#include <QString>
#include <QTimer>

class CDunmereHost;

class CClientScript
{
public:
    // The account of ORVANE_TEST_LOGIN; empty when not set.
    static QString Account();

    explicit CClientScript(CDunmereHost &host);
    // Starts what the environment asks for; called once the main window shows.
    void Start();

private:
    void Tick();
    // Opens the first fax of My Inbox in the viewer; false when there is none.
    bool OpenFirstFax();
    void WaitForViewer();

    CDunmereHost &m_host;
    QString m_strScreenshot;
    QString m_strSendFile;
    QString m_strViewerShot;
    int m_nWanted = 0;
    CHandOverBlock m_handOver;
    QTimer m_shooter;
    QDeadlineTimer m_deadline{30000};
    bool m_bHandedOver = false;
};
