#pragma once

#include "client/app/commands/FaxCommandHost.h"
#include "client/app/commands/FaxOcr.h"
#include "client/app/commands/ListenInSwitches.h"
#include "client/app/view/ListenInRecorder.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class CFaxDoc;
class CWaitDlg;
class IAdminDialogFactory;
class ICommandWaiter;
class IFaxListLauncher;
class IFaxListUi;
class IOcrEngine;
class QWidget;
namespace dunmere {
class IMainFrameUi;
}

// The main window's side of the fax commands: their questions and dialogs over the frame, the
// OCR of the fax pane's document with its wait note, and the listen-in switches over the
// frame's listen-in window. Tool dialogs that belong to the application (options, language,
// automatic export, OCR options) go to its handler; Change Password to the administration
// console.
class CFrameCommandHost :
    public IFaxCommandHost,
    public IFaxOcr,
    public IListenInSwitches,
    public IListenInRecorder
{
public:
    struct Services
    {
        QWidget *parent = nullptr;
        // The owner of the message boxes.
        HWND owner = 0;
        dunmere::IMainFrameUi *frame = nullptr;
        IFaxListUi *listUi = nullptr;
        IFaxListLauncher *launcher = nullptr;
        IAdminDialogFactory *admin = nullptr;
        // The fax-to-e-mail options dialog's requests, to the account's servers (main first).
        ICommandWaiter *waiter = nullptr;
        std::function<std::vector<QString>()> accountServers;
        // The bound servers that are away.
        std::function<QStringList()> unconnectedServers;
        // The application's tool dialogs; false when it has none for the command.
        std::function<bool(UINT)> toolDialog;
        // The distribute dialog (receivers for the server, names for the remark).
        std::function<bool(QString *, QString *)> distribute;
        std::function<void(const QString &number, const QString &name)> openContacts;
        std::function<void()> openSignatures;
        // OCR: the document whose pages are read, the engine (none: the dialog says so).
        CFaxDoc *doc = nullptr;
        std::function<std::unique_ptr<IOcrEngine>()> ocrEngine;
        int ocrLanguage = 9;
        QString userName;
        // Where the client writes, and where the viewer lies; each ends with '/'.
        QString programFolder;
        QString installFolder;
    };

    explicit CFrameCommandHost(Services services);
    ~CFrameCommandHost() override;

    // IFaxCommandHost
    bool AskYesNo(const QString &text, const QString &caption) override;
    void MessageBox(const QString &text, const QString &caption) override;
    void ResetTrayIcon() override;
    void StartTrayBlink() override;
    bool RunDistributeDialog(QString *recvList, QString *names) override;
    bool RunRemarkDialog(QString *remark) override;
    void RunToolDialog(UINT command) override;
    void OpenContacts(const QString &number, const QString &name) override;
    void OpenSignatureLibrary() override;
    void StartViewer(const QString &argument) override;
    void OpenReply(CFaxRecord *record) override;
    QString UnconnectedBoundServers() const override;

    // IFaxOcr
    bool WriteOcrPages(const QString &path, bool firstPageOnly) override;
    void ShowWait(const QString &text) override;
    void HideWait() override;
    QString RunOcrDialog(const QString &imagePath, bool silent, bool autoClose) override;

    // IListenInSwitches
    bool IsWindowOpen() const override;
    bool IsManual() const override { return m_bManual; }
    void SetManual(bool on) override { m_bManual = on; }
    void OpenWindow(const QString &recordFile) override;
    void CloseWindow() override;
    bool IsOnSending() const override { return m_bOnSending; }
    void SetOnSending(bool on) override { m_bOnSending = on; }

    // IListenInRecorder: a fax's sending recorded while "Listen in Fax Sending" is on.
    int RecordedTaskId() const override { return m_recordedTask; }
    void StartRecording(int taskId, const QString &target, const QString &tempFile) override;
    void FinishRecording(const QString &fileName) override;

private:
    Services m_s;
    QPointer<CWaitDlg> m_wait;
    bool m_bManual = false;
    bool m_bOnSending = false;
    int m_recordedTask = 0;
};
