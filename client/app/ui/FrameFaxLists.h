#pragma once

#include "client/app/MainFrameView.h"
#include "client/app/view/FaxListCommands.h"
#include "client/app/view/FaxListLauncher.h"
#include "client/app/view/FaxListServer.h"

#include <functional>

class CFaxCommandRouter;
class CFaxDoc;
class CFaxListController;
class CFaxOpener;
class CSendDispatcher;

// The fax lists as the main window reaches them, over the list controller: folder switches
// and unread counts come from the controller; the hand-over, fax headers, new received faxes,
// the status poll and the fax commands go to the send dispatcher once it is set. Faxes open
// through the opener: in the fax pane's document or in the viewer program.
class CFrameFaxLists :
    public IMainFrameView,
    public IFaxListServer,
    public IFaxListLauncher,
    public IFaxListCommands
{
public:
    CFrameFaxLists(const QString &userName, const QString &serverAddress);

    void SetController(CFaxListController *controller) { m_lists = controller; }
    void SetSendDispatcher(CSendDispatcher *send) { m_send = send; }
    // The fax commands take the inbox side of the fax headers and the viewer's notices.
    void SetRouter(CFaxCommandRouter *router) { m_router = router; }
    void SetOpener(CFaxOpener *opener, CFaxDoc *doc)
    {
        m_opener = opener;
        m_doc = doc;
    }
    // Queues a command for the lists (after the current message).
    std::function<void(UINT id)> m_postCommand;
    // Selects a folder in the folder tree.
    std::function<void(int folderId)> m_selectFolder;

    // IMainFrameView
    bool SendFaxFiles(const QString &path) override;
    void RefreshList(DWORD taskId, DWORD serverId, bool print) override;
    void OnNewRecvFax(int code, std::unique_ptr<FAX_HEADER> header) override;
    void OnFaxHeader(WPARAM wParam, std::unique_ptr<FAX_HEADER> header) override;
    void ResetUploadingFaxes() override;
    int GetNewFaxCount() const override;
    int GetMyNewFaxCount() const override;
    void PostCommand(UINT id) override;
    void SelectFolderById(int folderId) override;

    // IFaxListServer
    void ReportFaxState(const CFaxRecord &record, const QString &state) override;
    void OnStatusPoll() override;
    void OnResetSlice() override;
    void OnNextUpload() override;
    void OnSentFaxWork() override;
    QString ServerAddress() const override { return m_strServerAddress; }

    // IFaxListLauncher
    void OpenFaxInFrame(CFaxRecord *record) override;
    void OpenFaxInViewer(CFaxRecord *record, int mode) override;
    void EmptyDocument() override;
    int DocumentPageCount() const override;

    // IFaxListCommands
    void OnCommand(UINT id) override;

private:
    CFaxListController *m_lists = nullptr;
    CSendDispatcher *m_send = nullptr;
    CFaxCommandRouter *m_router = nullptr;
    CFaxOpener *m_opener = nullptr;
    CFaxDoc *m_doc = nullptr;
    QString m_strUserName;
    QString m_strServerAddress;
};
