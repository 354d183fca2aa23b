// The string tables the build ships: every language carries every text of 1033 with the same
// arguments, and every dialog text the code writes as tr() stands in its program's 1033
// table, where the translator finds it.
#include "platform/ui/StringTable.h"
#include "tests/support/TempFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <utility>

namespace {

// 1033 is left out because it is the reference that the others are compared with.
const int kLanguages[] = {1028, 1041, 1042, 1049, 2052, 3082};

QStringList Programs()
{
    // Each subfolder of the built strings folder counts as one program, so a new program is
    // checked without a change here.
    return QDir(BuildBinFolder() + QStringLiteral("strings"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// One table file on its own, without 1033 underneath.
bool ReadTable(const QString &program, int lcid, CStringTable &table)
{
    QFile file(BuildBinFolder() + QStringLiteral("strings/%1/%2.tsv").arg(program).arg(lcid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    table.Parse(file.readAll());
    return true;
}

// What a text hands to its formatter: the printf conversions in order ("%%" is none), and the
// Qt places (%1, %2 ...), whose order a language may change.
std::pair<QStringList, QStringList> Arguments(const QString &text)
{
    // The percent sign in the last class makes "%%" one match, so its second half cannot start a
    // conversion. A blank is a valid flag, which means that a bare "5% done" would count as the
    // conversion "% d".
    static const QRegularExpression printf(QStringLiteral(
        R"(%[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*)?)?(?:hh|h|ll|l|L|z|j|t|I64|I32|I)?[diouxXeEfFgGaAcCsSpn%])"));
    static const QRegularExpression place(QStringLiteral(R"(%(\d{1,2}))"));
    QStringList conversions;
    QString rest;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &m : printf.globalMatch(text)) {
        // Each conversion leaves a blank in the rest, so the text around it cannot join up into a
        // Qt place. "%%1" becomes " 1", in which no place is found.
        rest += text.mid(from, m.capturedStart() - from) + QLatin1Char(' ');
        from = m.capturedEnd();
        if (m.captured() != QStringLiteral("%%"))
            conversions << m.captured();
    }
    rest += text.mid(from);
    QStringList places;
    for (const QRegularExpressionMatch &m : place.globalMatch(rest))
        places << m.captured(1);
    // Sorting makes "%2 of %1" equal to "%1 of %2". The conversions stay in order, because printf
    // takes its arguments by position. Repeats are kept in both lists, so a place used twice must
    // be used twice in each language.
    places.sort();
    return {conversions, places};
}

TEST(ShippedStringTables, EveryLanguageHasEveryTextWithItsArguments)
{
    // With no programs the loops below would check nothing and still pass.
    ASSERT_FALSE(Programs().isEmpty());
    // Faults are collected rather than asserted one by one, so a single run names them all.
    QStringList faults;
    for (const QString &program : Programs()) {
        CStringTable english;
        // Without the reference there is nothing to compare, so this ends the test.
        ASSERT_TRUE(ReadTable(program, 1033, english)) << program.toStdString();
        for (int lcid : kLanguages) {
            const QString name = QStringLiteral("%1/%2.tsv").arg(program).arg(lcid);
            CStringTable language;
            if (!ReadTable(program, lcid, language)) {
                faults << name + QStringLiteral(" is missing");
                // Reports a missing file once instead of once for every text in it.
                continue;
            }
            for (auto it = english.Texts().cbegin(); it != english.Texts().cend(); ++it) {
                if (!language.Contains(it.key()))
                    faults << QStringLiteral("%1: %2 is missing").arg(name).arg(it.key());
                else if (Arguments(language.Get(it.key())) != Arguments(it.value()))
                    faults << QStringLiteral("%1: %2 has other arguments than 1033: %3")
                                  .arg(name)
                                  .arg(it.key())
                                  .arg(language.Get(it.key()));
            }
            // The way back finds texts that a language still has after 1033 has dropped them.
            for (auto it = language.Texts().cbegin(); it != language.Texts().cend(); ++it) {
                if (!english.Contains(it.key()))
                    faults << QStringLiteral("%1: %2 is not in 1033").arg(name).arg(it.key());
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST(ShippedStringTables, ArgumentsAreReadAsTheFormatterReadsThem)
{
    using Args = std::pair<QStringList, QStringList>;
    const std::pair<const char *, Args> cases[] = {
        {"Receiving %d%% (Remain %d)", {{"%d", "%d"}, {}}},
        {"%08X and %-10s at %.01f KB/sec", {{"%08X", "%-10s", "%.01f"}, {}}},
        {"%2 of %1", {{}, {"1", "2"}}},
        {"100%% done, %%1 is no place", {{}, {}}},
        {"Line%d: %ld pages", {{"%d", "%ld"}, {}}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(Arguments(QString::fromUtf8(text)), expected) << text;
    // Swapped conversions must count as a difference, since the formatter would read a number as a
    // string.
    EXPECT_NE(Arguments(QStringLiteral("%s then %d")), Arguments(QStringLiteral("%d then %s")));
}

// Which program's table holds the dialog texts of a source folder; the first match wins.
const std::pair<const char *, const char *> kOwners[] = {
    {"client/", "Dunmere"},
    {"viewer/", "Lintrel"},
    {"contacts/", "Contacts"},
    {"signatures/", "Vessik"},
    {"printing/printthrough/", "Pemrith"},
    {"printing/installer/", "Kelmark"},
    {"printing/shellext/", "Tavrek64"},
    {"utilities/updater/", "Hollit"},
    {"utilities/finder/", "Skelvin"},
    {"common/", "Shared"},
    {"platform/", "Shared"},
};

// The text of one or more adjacent C string literals.
QString Unquote(const QString &literals)
{
    // A backslash and the character after it are taken as a pair, so an escaped quote does not end
    // the literal. Whatever lies between two literals is skipped, which joins them as the compiler
    // does.
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    QString text;
    for (const QRegularExpressionMatch &m : literal.globalMatch(literals)) {
        const QString body = m.captured(1);
        for (qsizetype i = 0; i < body.size(); ++i) {
            // The second condition keeps the step past a backslash inside the text.
            if (body[i] != QLatin1Char('\\') || i + 1 == body.size()) {
                text += body[i];
                continue;
            }
            const QChar c = body[++i];
            text += c == QLatin1Char('n')   ? QChar(u'\n')
                    : c == QLatin1Char('t') ? QChar(u'\t')
                    : c == QLatin1Char('r') ? QChar(u'\r')
                                            : c;
        }
    }
    return QString::fromUtf8(text.toLatin1()); // the source is UTF-8, read byte by byte
}

TEST(ShippedStringTables, EveryDialogTextOfTheCodeStandsInItsTable)
{
    const QString source = QStringLiteral(ORVANE_SOURCE_DIR "/");
    // One literal or several with only white space between them. It is inserted twice into the
    // pattern below and must not contain a capturing group, or the group numbers used there would
    // shift.
    static const QString literals
        = QStringLiteral(R"re("(?:[^"\\\n]|\\.)*"(?:\s*"(?:[^"\\\n]|\\.)*")*)re");
    // The lookbehind keeps a name that merely ends in tr, such as str(, from matching. Group 1
    // holds the text of tr() and QT_TR_NOOP(); group 2 holds the second argument of the other two,
    // whose first is the context.
    static const QRegularExpression calls(
        QStringLiteral(
            R"re((?<![A-Za-z0-9_])(?:tr|QT_TR_NOOP)\(\s*(%1))re"
            R"re(|(?:QT_TRANSLATE_NOOP|QCoreApplication::translate)\(\s*"[^"]*"\s*,\s*(%1))re")
            .arg(literals));
    QHash<QString, QSet<QString>> known;
    int found = 0;
    QStringList faults;
    // Each folder is walked with its subfolders. No prefix in the list lies inside another, so no
    // source is checked twice or against two tables.
    for (const auto &[prefix, program] : kOwners) {
        const QString owner = QString::fromLatin1(program);
        // Two folders share the table Shared, which is therefore loaded only once.
        if (!known.contains(owner)) {
            CStringTable table;
            ASSERT_TRUE(ReadTable(owner, 1033, table)) << program;
            // The code holds the English text and not its key, so the set is built from the
            // values.
            const QList<QString> texts = table.Texts().values();
            known.insert(owner, QSet<QString>(texts.cbegin(), texts.cend()));
        }
        QDirIterator files(source + QString::fromLatin1(prefix),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            // Latin-1 keeps every byte as one character, so the literals come back byte for byte.
            const QString code = QString::fromLatin1(file.readAll());
            for (const QRegularExpressionMatch &m : calls.globalMatch(code)) {
                // An empty first group means that the second alternative matched; even an empty
                // literal would capture its two quotes.
                const QString text = Unquote(m.captured(1).isEmpty() ? m.captured(2)
                                                                     : m.captured(1));
                // Blank texts have nothing to translate and do not count as found.
                if (text.trimmed().isEmpty())
                    continue;
                ++found;
                // The comparison is exact, including case, blanks and line breaks.
                if (!known[owner].contains(text))
                    faults << QStringLiteral("%1: \"%2\" is missing from %3/1033.tsv "
                                             "(scripts/strings add puts it there)")
                                  .arg(path.mid(source.size()), text, owner);
            }
        }
    }
    // Guards the search itself: if the pattern or the folders stopped matching, there would be no
    // faults and the test would pass without having checked anything.
    EXPECT_GT(found, 300);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace
