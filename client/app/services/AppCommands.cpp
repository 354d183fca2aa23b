#include "AppCommands.h"

#include "ProgramLauncher.h"

#include "client/app/ClientCommandLine.h"

#include "platform/text/WFormat.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "printing/handoff/HandOffList.h"

#include <QCoreApplication>

const QString CAppCommands::FileFilter = QStringLiteral(
    "*.doc;*.docx;*.xls;*.xlsx;*.txt;*.pdf;*.jpg;*.tif;*.png;*.gif;*.bmp|"
    "*.doc;*.docx;*.xls;*.xlsx;*.txt;*.pdf;*.jpg;*.tif;*.png;*.gif;*.bmp|"
    "*.gif|*.gif|*.bmp|*.bmp|*.tif|*.tif|*.jpg|*.jpg|*.png|*.png|*.doc|*.doc|*.docx|*.docx|"
    "*.xls|*.xls|*.xlsx|*.xlsx|*.txt|*.txt|*.pdf|*.pdf||");

CAppCommands::CAppCommands(const QString &installFolder, const Services &services)
    : m_installFolder(installFolder)
    , m_services(services)
{}

bool CAppCommands::OnCommand(UINT id)
{
    switch (id) {
    case ID_FILE_NEW:
        OnFileNew();
        return true;
    case ID_FILE_OPEN:
    case ID_FROM_FILE:
        OnCreateFaxByFile();
        return true;
    case ID_FROM_SCANNER:
        OnScan();
        return true;
    case ID_SWITCH_USER:
        OnRestart();
        return true;
    default:
        return false;
    }
}

bool CAppCommands::Start(const QString &name, const QString &parameters)
{
    if (launch(name, parameters))
        return true;
    MessageBox(0,
               wformat(u"%s excute failed - %s!", name, m_installFolder + name),
               QString(),
               MB_OK);
    return false;
}

bool CAppCommands::launch(const QString &name, const QString &parameters)
{
    int error = 0;
    return m_services.launcher
           && m_services.launcher->Launch(m_installFolder + name, parameters, SW_SHOW, &error);
}

void CAppCommands::OnFileNew()
{
    Start(QStringLiteral("Lintrel"), QString());
}

void CAppCommands::OnScan()
{
    Start(QStringLiteral("Lintrel"), QStringLiteral("/scan"));
}

bool CAppCommands::OnRestart()
{
    return restart(QStringLiteral("restart"));
}

bool CAppCommands::OnLanguageRestart()
{
    return restart(QString::fromUtf16(CClientCommandLine::LanguageRestart));
}

bool CAppCommands::restart(const QString &parameters)
{
    // A successor is on its way and the window closes: a second request (Switch User, or a
    // language chosen again, before the close came) would start a second successor.
    if (m_bRestarting)
        return true;
    if (!launch(QStringLiteral("Dunmere"), parameters)) {
        // This client goes on as it was: say so, rather than seem to ignore the command.
        MessageBox(0,
                   QCoreApplication::translate("CAppCommands",
                                               "The client could not be started again (%1). "
                                               "It goes on running as it was.")
                       .arg(m_installFolder + QStringLiteral("Dunmere")),
                   QString(),
                   MB_OK | MB_ICONERROR);
        return false;
    }
    m_bRestarting = true;
    // The new instance waits for this one's instance mutex.
    if (m_services.closeMainWindow)
        m_services.closeMainWindow();
    return true;
}

void CAppCommands::OnCreateFaxByFile()
{
    FileDialogRequest request;
    request.multiSelect = true;
    request.filter = FileFilter;
    const QStringList paths = m_services.pickFiles ? m_services.pickFiles(request)
                                                   : PickFiles(request);
    if (paths.isEmpty())
        return;
    QString refused;
    const QString list = CHandOffList::Write(CHandOffList::FaxListPrefix, paths, &refused);
    if (list.isEmpty()) {
        // Starting the print-through program without its list would print nothing and say
        // nothing: tell the user what could not be handed on instead.
        const QString text = refused.isEmpty() ? wformat(LoadString(IDS_LIST_NOT_WRITTEN),
                                                         CHandOffList::TempFolder())
                                               : wformat(LoadString(IDS_PATH_REFUSED), refused);
        MessageBox(0, text, QString(), MB_OK | MB_ICONERROR);
        return;
    }
    Start(QStringLiteral("Pemrith"), list);
}
