#include "VessikModule.h"

#include "platform/text/CodePage.h"
#include "platform/ui/StringTable.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>

#include <mutex>

namespace {

std::mutex g_lock;
QString g_moduleFolder;
QHash<int, CStringTable> g_tables;

QString libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&VessikModuleFolder), &info) == 0 || !info.dli_fname)
        return QString();
    QString folder = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace

QString VessikModuleFolder()
{
    {
        std::lock_guard lock(g_lock);
        if (!g_moduleFolder.isEmpty())
            return g_moduleFolder;
    }
    return libraryFolder();
}

void SetVessikModuleFolder(const QString &folder)
{
    std::lock_guard lock(g_lock);
    g_moduleFolder = folder;
    if (!g_moduleFolder.isEmpty() && !g_moduleFolder.endsWith(u'/'))
        g_moduleFolder += u'/';
    g_tables.clear();
}

QString LoadVessikString(unsigned id)
{
    std::lock_guard lock(g_lock);
    const int language = UserLanguage();
    auto it = g_tables.find(language);
    if (it == g_tables.end()) {
        CStringTable table;
        table.Load(g_moduleFolder.isEmpty() ? libraryFolder() : g_moduleFolder,
                   QStringLiteral("Vessik"),
                   language);
        it = g_tables.insert(language, table);
    }
    return it->Get(id);
}
