#include "ContactsModule.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace {

std::mutex g_lock;
QString g_moduleFolder;
std::atomic<int> g_language{1033};
// Loaded string tables by language.
QHash<int, QHash<unsigned, QString>> g_tables;

QString libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ModuleFolder), &info) == 0 || !info.dli_fname)
        return QString();
    QString folder = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar n = text[++i];
        if (n == u'n')
            out += u'\n';
        else if (n == u'r')
            out += u'\r';
        else if (n == u't')
            out += u'\t';
        else
            out += n;
    }
    return out;
}

// Called with g_lock held.
const QHash<unsigned, QString> &tableOf(int language)
{
    auto it = g_tables.find(language);
    if (it != g_tables.end())
        return *it;
    QHash<unsigned, QString> table;
    QString folder = g_moduleFolder.isEmpty() ? libraryFolder() : g_moduleFolder;
    QFile file(folder + QStringLiteral("strings/Contacts/%1.tsv").arg(language));
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (QByteArray line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype tab = line.indexOf('\t');
            if (tab <= 0)
                continue;
            bool ok = false;
            const unsigned id = line.left(tab).trimmed().toUInt(&ok);
            if (ok)
                table.insert(id, unescape(QString::fromUtf8(line.mid(tab + 1))));
        }
    }
    return *g_tables.insert(language, table);
}

} // namespace

QString ModuleFolder()
{
    {
        std::lock_guard lock(g_lock);
        if (!g_moduleFolder.isEmpty())
            return g_moduleFolder;
    }
    return libraryFolder();
}

void SetModuleFolder(const QString &folder)
{
    std::lock_guard lock(g_lock);
    g_moduleFolder = folder;
    if (!g_moduleFolder.isEmpty() && !g_moduleFolder.endsWith(u'/'))
        g_moduleFolder += u'/';
    g_tables.clear();
}

int ContactsLanguage()
{
    return g_language.load();
}

void SetContactsLanguage(int language)
{
    g_language.store(language);
}

QString LoadContactString(unsigned id)
{
    std::lock_guard lock(g_lock);
    const QHash<unsigned, QString> &table = tableOf(g_language.load());
    auto it = table.find(id);
    if (it != table.end())
        return *it;
    return tableOf(1033).value(id);
}
