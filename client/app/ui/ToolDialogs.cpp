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
    QWidget *parent = m_s.parent ? m_s.parent() : nullptr;
    if (command == ID_AUTO_EXPORT) {
        CCupsPrinterEnum cups;
        IPrinterEnum &printers = m_s.printers ? *m_s.printers : cups;
        CAutoExportDlg dialog(
            m_app.IniPath(),
            AutoExportFromApp(m_app),
            printers,
            [this](const AutoExportOptions &options) { AutoExportToApp(options, m_app); },
            parent);
        dialog.exec();
        return true;
    }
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
        CAboutDlg dialog(m_app.m_strInstallFolder, parent);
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

AutoExportOptions CToolDialogs::AutoExportFromApp(const CDunmereApp &app)
{
    AutoExportOptions options;
    options.recv.autoSaveAs = app.m_bRecvFaxAutoSaveAs != FALSE;
    options.recv.saveSubfolder = app.m_bRecvFaxSaveSubfolder != FALSE;
    options.recv.path = app.m_strRecvFaxAutoSaveAsPath;
    options.recv.type = app.m_nRecvFaxAutoSaveAsType;
    options.recv.subFolder = app.m_nRecvFaxAutoSaveAsSubFolder;
    options.recv.autoPrint = app.m_bRecvFaxAutoPrint != FALSE;
    options.recv.printerName = app.m_strRecvFaxAutoPrintPrinterName;
    options.recv.driverName = app.m_strRecvFaxAutoPrintDriverName;
    options.send.autoSaveAs = app.m_bSendFaxAutoSaveAs != FALSE;
    options.send.saveSubfolder = app.m_bSendFaxSaveSubfolder != FALSE;
    options.send.path = app.m_strSendFaxAutoSaveAsPath;
    options.send.type = app.m_nSendFaxAutoSaveAsType;
    options.send.subFolder = app.m_nSendFaxAutoSaveAsSubFolder;
    options.send.autoPrint = app.m_bSendFaxAutoPrint != FALSE;
    options.send.printerName = app.m_strSendFaxAutoPrintPrinterName;
    options.send.driverName = app.m_strSendFaxAutoPrintDriverName;
    return options;
}

void CToolDialogs::AutoExportToApp(const AutoExportOptions &options, CDunmereApp &app)
{
    struct Publish
    {
        CDunmereApp &app;
        ~Publish() { app.PublishRecvFaxOptions(); }
    } publish{app};
    app.m_bRecvFaxAutoSaveAs = options.recv.autoSaveAs;
    app.m_bRecvFaxSaveSubfolder = options.recv.saveSubfolder;
    app.m_strRecvFaxAutoSaveAsPath = options.recv.path;
    app.m_nRecvFaxAutoSaveAsType = options.recv.type;
    app.m_nRecvFaxAutoSaveAsSubFolder = options.recv.subFolder;
    app.m_bRecvFaxAutoPrint = options.recv.autoPrint;
    app.m_strRecvFaxAutoPrintPrinterName = options.recv.printerName;
    app.m_strRecvFaxAutoPrintDriverName = options.recv.driverName;
    app.m_bSendFaxAutoSaveAs = options.send.autoSaveAs;
    app.m_bSendFaxSaveSubfolder = options.send.saveSubfolder;
    app.m_strSendFaxAutoSaveAsPath = options.send.path;
    app.m_nSendFaxAutoSaveAsType = options.send.type;
    app.m_nSendFaxAutoSaveAsSubFolder = options.send.subFolder;
    app.m_bSendFaxAutoPrint = options.send.autoPrint;
    app.m_strSendFaxAutoPrintPrinterName = options.send.printerName;
    app.m_strSendFaxAutoPrintDriverName = options.send.driverName;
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
    return dialog.Logic().Cancelled() ? IAdminTransfers::Cancelled : IAdminTransfers::Failed;
}
