#include "LanguageScope.h"

#include "platform/text/CodePage.h"
#include "platform/ui/StringTable.h"
#include "tests/support/GuiTest.h"

LanguageScope::LanguageScope(const QString &programFolder, const QString &program, int lcid)
    : m_folder(programFolder)
    , m_program(program)
{
    // The dialog texts' translator goes into the running application: make it first.
    TestApplication();
    SetUserLanguage(lcid);
    m_loaded = LoadAppStrings(programFolder, program, lcid);
}

LanguageScope::~LanguageScope()
{
    SetUserLanguage(1033);
    LoadAppStrings(m_folder, m_program, 1033);
}
