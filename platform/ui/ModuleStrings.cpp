/*
 * Finds a shared library's folders and serves its texts, loading each language's table on first
 * use. One mutex guards the folder overrides and the table cache.
 */
#include "platform/ui/ModuleStrings.h"

#include "platform/kernel/ProgramFolder.h"
#include "platform/text/CodePage.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

CModuleStrings::CModuleStrings(const void *anchor, QString program)
    : m_anchor(anchor)
    , m_program(std::move(program))
{}

QString CModuleStrings::LibraryFolder() const
{
    // dladdr tells which loaded file contains the anchor's address, and returns 0 when none does.
    Dl_info info{};
    if (dladdr(m_anchor, &info) == 0 || !info.dli_fname)
        return QString();
    return WithTrailingSlash(QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath());
}

QString CModuleStrings::InstallFolder()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_installFolder.isEmpty())
            return m_installFolder;
    }
    return LibraryFolder();
}

void CModuleStrings::SetInstallFolder(const QString &folder)
{
    std::lock_guard lock(m_lock);
    m_installFolder = WithTrailingSlash(folder);
    // The cached tables came from the former folder; Get loads them again from the new one.
    m_tables.clear();
}

QString CModuleStrings::DataFolder()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_dataFolder.isEmpty())
            return m_dataFolder;
    }
    // Without the leading :: the method would call itself without end.
    return ::DataFolder();
}

void CModuleStrings::SetDataFolder(const QString &folder)
{
    std::lock_guard lock(m_lock);
    m_dataFolder = WithTrailingSlash(folder);
}

QString CModuleStrings::Get(unsigned id)
{
    std::lock_guard lock(m_lock);
    const int language = UserLanguage();
    auto it = m_tables.find(language);
    if (it == m_tables.end()) {
        CStringTable table;
        // InstallFolder() would take m_lock again, which this thread already holds, so the choice
        // is repeated here.
        table.Load(m_installFolder.isEmpty() ? LibraryFolder() : m_installFolder,
                   m_program,
                   language);
        // A table that failed to load is kept as well, so the files are not tried again until
        // SetInstallFolder clears the cache.
        it = m_tables.insert(language, table);
    }
    return it->Get(id);
}
