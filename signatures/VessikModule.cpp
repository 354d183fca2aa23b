/*
 * Keeps one CModuleStrings object for the process and passes the folder and string requests on to
 * it.
 */
#include "VessikModule.h"

#include "platform/ui/ModuleStrings.h"

namespace {

CModuleStrings &Module()
{
    // Created on first use. The function's address lies inside this library and so identifies its
    // module.
    static CModuleStrings module(reinterpret_cast<const void *>(&VessikModuleFolder),
                                 QStringLiteral("Vessik"));
    return module;
}

} // namespace

QString VessikModuleFolder()
{
    return Module().DataFolder();
}

void SetVessikModuleFolder(const QString &folder)
{
    Module().SetDataFolder(folder);
}

void SetVessikInstallFolder(const QString &folder)
{
    Module().SetInstallFolder(folder);
}

QString LoadVessikString(unsigned id)
{
    return Module().Get(id);
}
