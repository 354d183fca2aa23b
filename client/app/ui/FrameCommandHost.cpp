/*
 * Carries out at the main window what the fax commands ask for, by way of the services handed over
 * at construction. Those pointers are not owned and must outlive the host. Where a service is
 * missing, the call does nothing or returns false or an empty result, except that OCR then makes
 * its own engine. Besides the services the host keeps only the wait note, the two listen-in
 * switches and the id of the task being recorded.
 */
#include "FrameCommandHost.h"

#include "client/app/AdminDialogFactory.h"
#include "client/app/MainFrameController.h"
#include "client/app/MainFrameUi.h"
#include "client/app/commands/FaxCommandIds.h"
#include "client/app/commands/ui/EmailForwardDlg.h"
#include "client/app/doc/FaxDoc.h"
#include "client/app/doc/FaxOpener.h"
#include "client/app/doc/ui/FaxRemarkDlg.h"
#include "client/app/doc/ui/WaitDlg.h"
#include "client/app/export/ui/OcrDlg.h"
#include "client/app/view/FaxListLauncher.h"
#include "client/app/view/FaxListUi.h"
#include "platform/ocr/OcrEngine.h"
#include "platform/ui/MessageBox.h"

#include <QWidget>

using namespace FaxCommandIds;

CFrameCommandHost::CFrameCommandHost(Services services)
    : m_s(std::move(services))
{}

CFrameCommandHost::~CFrameCommandHost()
{
    // The note's parent may have deleted it already; the QPointer is null then, and deleting null
    // does nothing.
    delete m_wait.data();
}

bool CFrameCommandHost::AskYesNo(const QString &text, const QString &caption)
{
    // The second button, No, is the default, and any answer but Yes counts as no. The leading ::
    // is needed because the member of the same name would hide the platform's function.
    return ::MessageBox(m_s.owner, text, caption, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
           == IDYES;
}

void CFrameCommandHost::MessageBox(const QString &text, const QString &caption)
{
    ::MessageBox(m_s.owner, text, caption, MB_OK | MB_ICONWARNING);
}

void CFrameCommandHost::ResetTrayIcon()
{
    if (m_s.listUi)
        m_s.listUi->ResetTrayIcon();
}

void CFrameCommandHost::StartTrayBlink()
{
    if (m_s.frame)
        m_s.frame->StartTrayBlink(CMainFrameController::ICON_NEW_FAX,
                                  CMainFrameController::ICON_ONLINE,
                                  CMainFrameController::BlinkMs);
}

bool CFrameCommandHost::RunDistributeDialog(QString *recvList, QString *names)
{
    return m_s.distribute && m_s.distribute(recvList, names);
}

bool CFrameCommandHost::RunRemarkDialog(QString *remark)
{
    CFaxRemarkDlg dialog(m_s.parent);
    // The dialog opens with the caller's text, so remark must not be null; after a cancel that
    // text is left as it was.
    dialog.SetRemark(*remark);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *remark = dialog.Remark();
    return true;
}

// Two commands have a dialog of their own here and end in their branch even when its service is
// missing, so the application's handler never sees them. Every other command goes to that handler,
// and its answer is not passed on.
void CFrameCommandHost::RunToolDialog(UINT command)
{
    if (command == ID_CHANGE_PASSWORD) {
        if (m_s.admin)
            m_s.admin->RunAdminDialog(command);
        return;
    }
    if (command == ID_FAX_TO_EMAIL_SETUP) {
        if (!m_s.waiter)
            return;
        // Without a function for the account's servers the dialog gets an empty list.
        CEmailForwardDlg dialog(*m_s.waiter,
                                m_s.userName,
                                m_s.accountServers ? m_s.accountServers() : std::vector<QString>(),
                                m_s.parent);
        dialog.exec();
        return;
    }
    if (m_s.toolDialog)
        m_s.toolDialog(command);
}

void CFrameCommandHost::OpenContacts(const QString &number, const QString &name)
{
    if (m_s.openContacts)
        m_s.openContacts(number, name);
}

void CFrameCommandHost::OpenSignatureLibrary()
{
    if (m_s.openSignatures)
        m_s.openSignatures();
}

void CFrameCommandHost::StartViewer(const QString &argument)
{
    if (m_s.frame)
        m_s.frame->Launch(m_s.installFolder + QStringLiteral("Lintrel"), argument);
}

void CFrameCommandHost::OpenReply(CFaxRecord *record)
{
    if (m_s.launcher && record)
        m_s.launcher->OpenFaxInViewer(record, CFaxOpener::MODE_REPLY);
}

QString CFrameCommandHost::UnconnectedBoundServers() const
{
    if (!m_s.unconnectedServers)
        return QString();
    QStringList addresses = m_s.unconnectedServers();
    // Empty entries would show as blank lines: "A", "" and "B" become "A\r\nB". With no server
    // away the result is empty.
    addresses.removeAll(QString());
    // One address a line, as the bound-device message lists them.
    return addresses.join(QStringLiteral("\r\n"));
}

bool CFrameCommandHost::WriteOcrPages(const QString &path, bool firstPageOnly)
{
    return m_s.doc && m_s.doc->ExportForOcr(path, firstPageOnly);
}

void CFrameCommandHost::ShowWait(const QString &text)
{
    // The note is made on first use and then kept, hidden between uses. If its parent has deleted
    // it meanwhile, the pointer is null and a new one is made.
    if (!m_wait)
        m_wait = new CWaitDlg(m_s.parent);
    m_wait->SetText(text);
    m_wait->ShowCentred();
}

void CFrameCommandHost::HideWait()
{
    if (m_wait)
        m_wait->hide();
}

QString CFrameCommandHost::RunOcrDialog(const QString &imagePath, bool silent, bool autoClose)
{
    // Declared before the dialog, which gets only a bare pointer: locals are destroyed in reverse
    // order, so the engine outlives the dialog.
    std::unique_ptr<IOcrEngine> engine = m_s.ocrEngine ? m_s.ocrEngine() : CreateOcrEngine();
    COcrDialog::Params params;
    params.iniPath = m_s.programFolder + QStringLiteral("UserSetting.ini");
    params.imagePath = imagePath;
    params.languageCode = m_s.ocrLanguage;
    params.autoClose = autoClose;
    COcrDlg dialog(engine.get(), params, silent, m_s.parent);
    dialog.exec();
    // The text is taken however the dialog was closed, since the result of exec is not looked at.
    return dialog.Text();
}

bool CFrameCommandHost::IsWindowOpen() const
{
    return m_s.frame && m_s.frame->IsListenInOpen();
}

void CFrameCommandHost::OpenWindow(const QString &recordFile)
{
    if (m_s.frame)
        m_s.frame->OpenListenIn(recordFile);
}

void CFrameCommandHost::StartRecording(int taskId, const QString &target, const QString &tempFile)
{
    (void) target; // the window listens on the listen-in server of the client's login
    // Set before the window opens, and also when there is no frame to open one, so RecordedTaskId
    // names the task from here until FinishRecording.
    m_recordedTask = taskId;
    OpenWindow(tempFile);
}

void CFrameCommandHost::FinishRecording(const QString &fileName)
{
    // Back to the starting value before the window closes, so whatever asks during the close no
    // longer finds the task.
    m_recordedTask = 0;
    if (m_s.frame)
        m_s.frame->CloseListenInAs(fileName);
}

void CFrameCommandHost::CloseWindow()
{
    if (m_s.frame)
        m_s.frame->CloseListenIn();
    // Closing ends manual listening even without a frame; the switch for listening while sending
    // and the recorded task stay as they are.
    m_bManual = false;
}
