#include "LintrelProgram.h"

#include "contacts/ContactsModule.h"
#include "signatures/VessikModule.h"

namespace {

// The recipient picker and the signature library use the viewer's two folders, as the client
// does: the data folder (ORVANE_HOME included) and the install folder.
const QString &WithLibraryFolders(const QString &installFolder, const QString &programFolder)
{
    SetModuleFolder(programFolder);
    SetModuleInstallFolder(installFolder);
    SetVessikModuleFolder(programFolder);
    SetVessikInstallFolder(installFolder);
    return installFolder;
}

} // namespace

CLintrelProgram::CLintrelProgram(const QString &installFolder,
                                 const QString &programFolder,
                                 const QString &commandLine)
    : m_host(WithLibraryFolders(installFolder, programFolder), programFolder)
    , m_app(m_host, installFolder, programFolder, commandLine)
{}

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
