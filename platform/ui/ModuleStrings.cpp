#include "platform/ui/ModuleStrings.h"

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
    Dl_info info{};
    if (dladdr(m_anchor, &info) == 0 || !info.dli_fname)
        return QString();
    QString folder = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString CModuleStrings::Folder()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_folder.isEmpty())
            return m_folder;
    }
    return LibraryFolder();
}

void CModuleStrings::SetFolder(const QString &folder)
{
    std::lock_guard lock(m_lock);
    m_folder = folder;
    if (!m_folder.isEmpty() && !m_folder.endsWith(u'/'))
        m_folder += u'/';
    m_tables.clear();
}

QString CModuleStrings::Get(unsigned id)
{
    std::lock_guard lock(m_lock);
    const int language = UserLanguage();
    auto it = m_tables.find(language);
    if (it == m_tables.end()) {
        CStringTable table;
        table.Load(m_folder.isEmpty() ? LibraryFolder() : m_folder, m_program, language);
        it = m_tables.insert(language, table);
    }
    return it->Get(id);
}
