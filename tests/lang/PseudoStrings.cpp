#include "PseudoStrings.h"

#include "platform/ui/StringTable.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace {

// The marker's end; a text that holds it came through the tables.
constexpr char16_t kPad = u'\u00B7';

const QString &accented()
{
    // a-z, then A-Z: a look-alike of each letter outside ASCII, so that a reader still reads it.
    static const QString map = QStringLiteral(u"åƀçðéƒĝĥîĵķļɱñöþǫŕšţûṽŵхýž"
                                              u"ÅƁÇÐÉƑĜĤÎĴĶĻṀÑÖÞǪŔŠŢÛṼŴХÝŽ");
    return map;
}

// What stays as it stands, in the order tried at each place of the text.
const QRegularExpression &kept()
{
    static const QRegularExpression re(QStringLiteral(
        // printf conversions (the Windows wide dialect) and %1-style places
        R"(%[-+ #0]*(?:\d+|\*)?(?:\.(?:\d+|\*)?)?(?:hh|h|ll|l|L|z|j|t|I64|I32|I)?[diouxXeEfFgGaAcCsSpn%])"
        R"(|%\d{1,2})"
        // markup tags and entities
        R"(|<[^<>]*>|&[A-Za-z]+;|&#\d+;)"
        // a mnemonic keeps its "&" (the letter after it is accented like the rest)
        R"(|&&|&)"
        // product names
        R"(|\b(?:Orvane|Dunmere|Lintrel|Pemrith|Kelmark|Tavrek|Hollit|Skelvin|Brantis|Vessik)\b)"));
    return re;
}

QString readAll(const QString &path, bool &ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    return ok ? QString::fromUtf8(file.readAll()) : QString();
}

QString escaped(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return text;
}

} // namespace

namespace PseudoStrings {

QString Translate(const QString &english)
{
    if (english.trimmed().isEmpty())
        return english;
    // A list's columns, "Title,width;Title,width": each title on its own, the widths kept.
    static const QRegularExpression columns(QStringLiteral(R"(^[^;,]+,\d+(?:;[^;,]+,\d+)+$)"));
    if (columns.match(english).hasMatch()) {
        QStringList pieces = english.split(QLatin1Char(';'));
        for (QString &piece : pieces) {
            const qsizetype comma = piece.lastIndexOf(QLatin1Char(','));
            piece = Translate(piece.left(comma)) + piece.mid(comma);
        }
        return pieces.join(QLatin1Char(';'));
    }
    QString out = QStringLiteral("[");
    qsizetype shown = 0;
    qsizetype i = 0;
    while (i < english.size()) {
        const QRegularExpressionMatch m
            = kept().match(english,
                           i,
                           QRegularExpression::NormalMatch,
                           QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch() && m.capturedLength() > 0) {
            out += m.captured();
            shown += m.capturedLength();
            i += m.capturedLength();
            continue;
        }
        const QChar c = english[i++];
        const ushort u = c.unicode();
        if (u >= 'a' && u <= 'z')
            out += accented()[u - 'a'];
        else if (u >= 'A' && u <= 'Z')
            out += accented()[26 + u - 'A'];
        else
            out += c;
        ++shown;
    }
    // About 40% longer in all, the brackets included.
    const int pad = std::max(1, int(std::ceil(shown * 0.4)) - 2);
    out += QLatin1Char(' ') + QString(pad, QChar(kPad)) + QLatin1Char(']');
    return out;
}

bool IsMarked(const QString &text)
{
    return text.contains(QString(QChar(kPad)) + QLatin1Char(']'));
}

bool WriteTables(const QString &sourceFolder, const QString &programFolder)
{
    const QDir source(sourceFolder);
    const QStringList programs = source.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (programs.isEmpty())
        return false;
    for (const QString &program : programs) {
        bool ok = false;
        const QString english = readAll(source.filePath(program + QStringLiteral("/1033.tsv")), ok);
        if (!ok)
            return false;
        QString pseudo;
        for (const QString &line : english.split(QLatin1Char('\n'))) {
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            if (line.startsWith(QLatin1Char('#')) || tab <= 0)
                continue;
            QString text = line.mid(tab + 1);
            if (text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            pseudo += line.left(tab) + QLatin1Char('\t')
                      + escaped(Translate(CStringTable::Unescape(text))) + QLatin1Char('\n');
        }
        const QString folder = programFolder + QStringLiteral("strings/") + program
                               + QLatin1Char('/');
        if (!QDir().mkpath(folder))
            return false;
        QFile en(folder + QStringLiteral("1033.tsv"));
        QFile ps(folder + QString::number(kLcid) + QStringLiteral(".tsv"));
        if (!en.open(QIODevice::WriteOnly) || en.write(english.toUtf8()) < 0
            || !ps.open(QIODevice::WriteOnly) || ps.write(pseudo.toUtf8()) < 0)
            return false;
    }
    return true;
}

} // namespace PseudoStrings
