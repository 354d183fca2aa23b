#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

#include <memory>

class CxImage;
class IPageHost;
struct FAX_HEADER;

// What the document needs of the viewer around it: the application's state (its folders,
// mode, pending client action), the main frame (its panes, bars and title), the client (its
// user block, starting it, the printed notice) and the signature library's pick dialog. The
// main frame implements it; tests give a recording fake.
class IDocHost
{
public:
    // What the client's user block says.
    enum UserBlock {
        UserBlockAbsent,    // nobody logged in: no client holds the block
        UserBlockEmptyName, // the client runs but its block names nobody
        UserBlockNamed,
    };

    virtual ~IDocHost() = default;

    // The install folder (the programs, "Templates/", "tools/"), ending in '/'.
    virtual QString InstallFolder() const = 0;
    // The program folder of what the viewer writes (the data folder), ending in '/'.
    virtual QString ProgramFolder() const = 0;
    // The viewer's ViewerMode (VIEWER_MODE_*).
    virtual int ViewerMode() const = 0;
    virtual void SetViewerMode(int mode) = 0;
    // The pages' services: options file, option dialogs, balloon, the account of ".fax" files.
    virtual IPageHost *PageHost() = 0;
    // The main window as the owner of message boxes (0 for none).
    virtual HWND MainWindow() const = 0;

    // The frame sets itself up for ViewerMode with the bars' text (the recipient text).
    virtual void SetMode(const QString &text) = 0;
    virtual void SetTitle(const QString &title) = 0;
    // Status bar pane 1 (task), 2 (server), 3 (page size), 4 (file size).
    virtual void SetStatusText(int pane, const QString &text) = 0;
    // The page box of the view toolbar: "%d/%d".
    virtual void SetPageIndicator(const QString &text) = 0;
    // The recipient bar's data into the record and the recipient text, before a save.
    virtual void CollectRecipients(FAX_HEADER *header, QString *text) = 0;

    virtual UserBlock ReadUserBlock(QString *name) = 0;
    // The signature library's pick dialog for the account: true with the picked picture.
    virtual bool PickSignature(const QString &account, std::unique_ptr<CxImage> *image) = 0;
    // Starts the client "Dunmere" of the install folder with a raw parameter text and a show
    // command; false when it cannot be started.
    virtual bool StartClient(const QString &parameters, int showCommand) = 0;
    // The action the frame runs when the client reports the login it was started for.
    virtual void SetPendingClientAction(const QString &action) = 0;
    // Posts a message to the client's main window; false when no client runs.
    virtual bool PostToClient(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The pages of printed content are shown: its notice goes, and later pages are no longer
    // taken as printed content.
    virtual void EndPrintedContent() = 0;
};
