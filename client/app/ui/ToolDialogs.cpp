/*
 * Opens a modal dialog for a command and feeds it from the application object and the supplied
 * services. The dialogs live on the stack of Run, and some get callbacks that reach back into this
 * object and the application, so both must outlive the call. The OCR options dialog's callback
 * leads to TestOcrComponent, which sets up the engine check. Download stands apart: it is static
 * and works from its arguments alone.
 */
#include "ToolDialogs.h"

#include "AboutDlg.h"
#include "LanguageDlg.h"
#include "OptionsDlg.h"

#include "client/app/DunmereApp.h"
#include "client/app/export/CupsPrinterEnum.h"
#include "client/app/export/DownloadFile.h"
#include "client/app/export/ui/AutoExportDlg.h"
#include "client/app/export/ui/DownloadDlg.h"
#include "client/app/export/ui/OcrDlg.h"
#include "client/app/services/OcrComponentTest.h"
#include "platform/ocr/OcrEngine.h"

#include <QCoreApplication>

CToolDialogs::CToolDialogs(CDunmereApp &app, Services services)
    : m_app(app)
    , m_s(std::move(services))
{}

bool CToolDialogs::Run(UINT command)
{
    // Asked for on each call, so a main window created after this object is still found.
    QWidget *parent = m_s.parent ? m_s.parent() : nullptr;
    if (command == ID_AUTO_EXPORT) {
        // Declared outside the choice below so that the reference stays valid while the dialog
        // runs.
        CCupsPrinterEnum cups;
        IPrinterEnum &printers = m_s.printers ? *m_s.printers : cups;
        CAutoExportDlg dialog(
            m_app.IniPath(),
            m_app.m_autoExport,
            printers,
            [this](const AutoExportOptions &options) {
                // PublishRecvFaxOptions takes no argument, so the new options are stored in the
                // application before it is called.
                m_app.m_autoExport = options;
                m_app.PublishRecvFaxOptions();
            },
            parent);
        dialog.exec();
        return true;
    }
    // If either service is null, the command falls through to the end and Run returns false, as
    // for an unknown command.
    if (command == ID_PROGRAM_OPTIONS && m_s.notifyOptions && m_s.sound) {
        // "Start with the system" starts this program: its own file, wherever the program
        // folder is.
        COptionsDlg dialog(*m_s.notifyOptions,
                           *m_s.sound,
                           QCoreApplication::applicationFilePath(),
                           parent);
        dialog.exec();
        return true;
    }
    if (command == ID_LANGUAGE) {
        CLanguageDlg dialog(m_app.IniPath(), int(m_app.m_nUserLanguage), m_s.restart, parent);
        dialog.exec();
        return true;
    }
    if (command == ID_APP_ABOUT) {
        dunmere::CAboutDlg dialog(m_app.m_strInstallFolder, parent);
        dialog.exec();
        return true;
    }
    if (command == ID_OCR_OPTIONS) {
        COcrOptionsDlg dialog(
            m_app.IniPath(), [this] { TestOcrComponent(); }, parent);
        dialog.exec();
        return true;
    }
    return false;
}

bool CToolDialogs::TestOcrComponent()
{
    COcrComponentTest::Services services;
    services.engine = m_s.ocrEngine;
    services.notFoundDialog = m_s.ocrNotFound;
    // A supplied handler takes precedence. The default one writes the user's choice through
    // dontAsk after the dialog has closed, so the pointer must not be null.
    if (!services.notFoundDialog) {
        services.notFoundDialog = [this](bool *dontAsk) {
            COcrNotFoundDlg dialog(m_s.parent ? m_s.parent() : nullptr);
            dialog.exec();
            *dontAsk = dialog.DontShowAgain();
        };
    }
    COcrComponentTest test(m_app.m_strProgramFolder,
                           m_app.m_strInstallFolder,
                           m_app.m_nUserLanguage,
                           services);
    return test.TestOcrComponent(false);
}

IAdminTransfers::Result CToolDialogs::Download(const ServerDownload &download, QWidget *parent)
{
    DownloadParams params;
    params.title = download.caption;
    params.status = download.text;
    params.localPath = download.localPath;
    params.serverFile = download.serverPath;
    params.serverAddr = download.serverAddr;
    params.quiet = download.quiet;
    CDownloadDlg dialog(std::move(params), parent);
    if (dialog.exec() == QDialog::Accepted)
        return IAdminTransfers::Done;
    // An unaccepted dialog means a cancel or a failure, and its logic tells which; it can still be
    // read here because the dialog is destroyed on return.
    return dialog.Logic().Cancelled() ? IAdminTransfers::Cancelled : IAdminTransfers::Failed;
}
