#include "ContactsModule.h"

#include "platform/ui/ModuleStrings.h"

namespace {

CModuleStrings &Module()
{
    static CModuleStrings module(reinterpret_cast<const void *>(&ModuleFolder),
                                 QStringLiteral("Contacts"));
    return module;
}

} // namespace

QString ModuleFolder()
{
    return Module().Folder();
}

void SetModuleFolder(const QString &folder)
{
    Module().SetFolder(folder);
}

QString LoadContactString(unsigned id)
{
    return Module().Get(id);
}
