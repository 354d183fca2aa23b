/*
 * Gives the library's code one shared CModuleStrings object for its folders and texts, so the
 * setters, getters and text lookups work on the same state.
 */
#include "ContactsModule.h"

#include "platform/text/WFormat.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModuleStrings.h"

namespace {

CModuleStrings &Module()
{
    // Created on first use; the address of a function in this library lets it locate the library's
    // own file.
    static CModuleStrings module(reinterpret_cast<const void *>(&ModuleDataFolder),
                                 QStringLiteral("Contacts"));
    return module;
}

} // namespace

QString ModuleInstallFolder()
{
    return Module().InstallFolder();
}

QString ModuleDataFolder()
{
    return Module().DataFolder();
}

void SetModuleInstallFolder(const QString &folder)
{
    Module().SetInstallFolder(folder);
}

void SetModuleFolder(const QString &folder)
{
    Module().SetDataFolder(folder);
}

QString LoadContactString(unsigned id)
{
    return Module().Get(id);
}

int ContactsMessageBox(const QString &text, unsigned flags)
{
    return MessageBox(0, text, LoadContactString(50058), flags);
}

QString ContactsFileMessage(unsigned id, const QString &path)
{
    return wformat(LoadContactString(id), path);
}
