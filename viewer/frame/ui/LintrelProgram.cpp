#include "LintrelProgram.h"

#include "contacts/ContactsModule.h"
#include "signatures/VessikModule.h"

CLintrelProgram::CLintrelProgram(const QString &installFolder,
                                 const QString &programFolder,
                                 const QString &commandLine)
    : m_host(installFolder, programFolder)
    , m_app(m_host, installFolder, programFolder, commandLine)
{
    // The recipient picker and the signature library use the viewer's two folders, as the
    // client does: the data folder (ORVANE_HOME included) and the install folder.
    SetModuleFolder(programFolder);
    SetModuleInstallFolder(installFolder);
    SetVessikModuleFolder(programFolder);
    SetVessikInstallFolder(installFolder);
}

CLintrelProgram::~CLintrelProgram()
{
    End();
}

bool CLintrelProgram::Start()
{
    return m_app.InitInstance();
}

int CLintrelProgram::End()
{
    m_host.DestroyFrame();
    return m_app.ExitInstance();
}
