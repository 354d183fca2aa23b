/*
 * Reads tab-separated text tables and keeps those of the running program, with translators that
 * carry tr() texts into the same language. LoadAppStrings reads the files first, then swaps the
 * three tables in under a write lock, and last replaces the translators. LoadString,
 * LoadEnglishString and SharedString look up single ids under the read lock. A table is layered:
 * the 1033 texts go in first and the language's own are laid over them.
 */
#include "StringTable.h"

#include "TableTranslator.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QReadWriteLock>
#include <QStringList>

#include <memory>

namespace {

// Leaves bytes untouched when the file cannot be opened.
bool readTable(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Far larger than any real table; a bigger file is not one.
    bytes = file.read(16 * 1024 * 1024);
    return true;
}

struct AppTables
{
    QReadWriteLock lock;
    CStringTable program;
    CStringTable english; // the program's 1033 table
    CStringTable shared;
};

AppTables &appTables()
{
    static AppTables tables;
    return tables;
}

// The shared libraries' dialogs run inside the programs, so their texts are the programs' too.
const QStringList &librariesWithDialogs()
{
    static const QStringList libraries{QStringLiteral("Contacts"), QStringLiteral("Vessik")};
    return libraries;
}

// The locale of a string-table language, for Qt's own texts (the print and file dialogs, the
// standard buttons); empty for 1033 and unknown ones.
QString qtLocaleName(int lcid)
{
    switch (lcid) {
    case 1028:
        return QStringLiteral("zh_TW");
    case 1041:
        return QStringLiteral("ja");
    case 1042:
        return QStringLiteral("ko");
    case 1049:
        return QStringLiteral("ru");
    case 2052:
        return QStringLiteral("zh_CN");
    case 3082:
        return QStringLiteral("es");
    default:
        return QString();
    }
}

// Qt's translation of its own dialogs, where the system has it installed.
void installQtTranslator(int lcid)
{
    // A QPointer, since the application owns the translator: when the application is destroyed
    // this turns null, and the next call does not delete it twice.
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // The former translator is gone by now, so 1033 and unknown languages fall back to Qt's
    // built-in texts.
    const QString locale = qtLocaleName(lcid);
    if (locale.isEmpty() || !QCoreApplication::instance())
        return;
    // The unique_ptr deletes the translator on the early return below, when the load fails; after
    // release() the application alone owns it.
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(QLocale(locale),
                          QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    installed = translator.release();
    QCoreApplication::installTranslator(installed);
}

void installTranslator(const QString &programFolder,
                       const QString &program,
                       int lcid,
                       const CStringTable &own,
                       const CStringTable &ownEnglish,
                       const CStringTable &shared)
{
    installQtTranslator(lcid);
    static QPointer<CTableTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Checked after the removal above, so that switching back to 1033 takes the former translator
    // away.
    if (lcid == 1033 || !QCoreApplication::instance())
        return;
    auto translator = std::make_unique<CTableTranslator>();
    // A table takes part only if its 1033 counterpart loads, because AddProgram needs the English
    // texts beside the language's.
    const auto add = [&](const QString &name, const CStringTable &language) {
        CStringTable english;
        if (english.Load(programFolder, name, 1033))
            translator->AddProgram(english, language);
    };
    translator->AddProgram(ownEnglish, own);
    add(QStringLiteral("Shared"), shared);
    for (const QString &library : librariesWithDialogs()) {
        // When the running program is itself one of these, its tables were already added as
        // ownEnglish and own.
        if (library == program)
            continue;
        CStringTable language;
        // The result needs no check: without a file for lcid, the 1033 texts are what language
        // holds.
        language.Load(programFolder, library, lcid);
        add(library, language);
    }
    if (translator->isEmpty())
        return;
    // The application owns it, so it goes with the application.
    installed = translator.release();
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::installTranslator(installed);
}

} // namespace

// Texts already in the table stay unless a file has the same id. The order makes the fallback:
// with ids 1 and 2 in 1033.tsv and only id 1 in 1041.tsv, loading 1041 leaves id 1 in that
// language and id 2 in English.
bool CStringTable::Load(const QString &programFolder, const QString &program, int lcid)
{
    const QString folder = programFolder + QStringLiteral("strings/") + program + QLatin1Char('/');
    bool loaded = false;
    QByteArray bytes;
    if (readTable(folder + QStringLiteral("1033.tsv"), bytes)) {
        Parse(bytes);
        loaded = true;
    }
    if (lcid != 1033 && readTable(folder + QString::number(lcid) + QStringLiteral(".tsv"), bytes)) {
        Parse(bytes);
        loaded = true;
    }
    return loaded;
}

int CStringTable::Parse(const QByteArray &tsv)
{
    QByteArrayView rest(tsv);
    // A UTF-8 byte order mark would otherwise stick to the first id, and that line would be
    // skipped as malformed.
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    int taken = 0;
    while (!rest.isEmpty()) {
        qsizetype end = rest.indexOf('\n');
        // The last line may lack its line feed; then it takes all that is left and ends the loop.
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype tab = line.indexOf('\t');
        // Covers a missing tab (-1), an empty id (0) and ids too long for 32 bits: the largest,
        // 4294967295, has ten digits.
        if (tab <= 0 || tab > 10)
            continue;
        bool numeric = true;
        for (char c : line.first(tab))
            numeric &= c >= '0' && c <= '9';
        // Read as 64 bits, so that a ten-digit id such as 4294967296 is seen to be too large and
        // is not wrapped to 0.
        const qulonglong id = numeric ? line.first(tab).toULongLong(&numeric) : 0;
        if (!numeric || id > 0xFFFFFFFFull)
            continue;
        // Only the first tab separates; later ones belong to the text.
        m_texts.insert(UINT(id), Unescape(QString::fromUtf8(line.sliced(tab + 1))));
        // Counts lines, not ids: an id given twice adds 2 here but one entry to the table.
        ++taken;
    }
    return taken;
}

QString CStringTable::Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out.append(c);
            continue;
        }
        switch (text[i + 1].unicode()) {
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            out.append(c);
            // Goes on with the for loop, past the extra ++i below: "\q" gives the backslash now
            // and the q in the next round.
            continue; // the next character is read as itself
        }
        // Steps over the escaped character, so an escaped backslash followed by n gives a
        // backslash and an n, not a line feed.
        ++i;
    }
    return out;
}

bool LoadAppStrings(const QString &programFolder, const QString &program, int lcid)
{
    // Filled before the lock is taken, so readers do not wait for the disk.
    CStringTable own;
    CStringTable english;
    CStringTable shared;
    const bool loaded = own.Load(programFolder, program, lcid);
    if (lcid == 1033)
        english = own;
    else
        english.Load(programFolder, program, 1033);
    shared.Load(programFolder, QStringLiteral("Shared"), lcid);
    AppTables &tables = appTables();
    QWriteLocker locker(&tables.lock);
    tables.program = own;
    tables.english = english;
    tables.shared = shared;
    // Installing a translator sends language-change events, and a handler that calls LoadString
    // would block on the write lock if it were still held.
    locker.unlock();
    installTranslator(programFolder, program, lcid, own, english, shared);
    // Speaks for the program's own table only; a shared table that could not be read goes
    // unreported.
    return loaded;
}

QString LoadString(UINT id)
{
    AppTables &tables = appTables();
    QReadLocker locker(&tables.lock);
    return tables.program.Get(id);
}

QString LoadEnglishString(UINT id)
{
    AppTables &tables = appTables();
    QReadLocker locker(&tables.lock);
    return tables.english.Get(id);
}

QString SharedString(UINT id)
{
    AppTables &tables = appTables();
    QReadLocker locker(&tables.lock);
    return tables.shared.Get(id);
}
