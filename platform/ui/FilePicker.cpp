/*
 * Passes file-dialog requests to the installed handler and turns the class library's '|' filters
 * into the name filters that Qt takes. The handler sits in one slot shared by the whole process
 * and guarded by a mutex; PickFiles copies it out and calls the copy, so no dialog runs while the
 * lock is held. QtNameFilters and DefaultSuffixOf keep no state: the first builds a name filter,
 * the second reads a default suffix back out of one. Both rely on plainExtension, which accepts
 * nothing but a bare "*.ext" pattern.
 */
#include "FilePicker.h"

#include <QCoreApplication>
#include <QMutex>
#include <QRegularExpression>

namespace {

struct TypeName
{
    const char *extension;
    const char *name;
};

// Extensions must be lower case here, since typeName lowers the pattern's before comparing. The
// names are only marked for translation; typeName translates them at each call, so they follow a
// later change of language.
const TypeName kTypeNames[] = {
    {"tif", QT_TRANSLATE_NOOP("FilePicker", "TIFF image")},
    {"tiff", QT_TRANSLATE_NOOP("FilePicker", "TIFF image")},
    {"fax", QT_TRANSLATE_NOOP("FilePicker", "Fax file")},
    {"pdf", QT_TRANSLATE_NOOP("FilePicker", "PDF document")},
    {"png", QT_TRANSLATE_NOOP("FilePicker", "PNG image")},
    {"jpg", QT_TRANSLATE_NOOP("FilePicker", "JPEG image")},
    {"jpeg", QT_TRANSLATE_NOOP("FilePicker", "JPEG image")},
    {"gif", QT_TRANSLATE_NOOP("FilePicker", "GIF image")},
    {"bmp", QT_TRANSLATE_NOOP("FilePicker", "BMP image")},
    {"pcx", QT_TRANSLATE_NOOP("FilePicker", "PCX picture")},
    {"tga", QT_TRANSLATE_NOOP("FilePicker", "TGA picture")},
    {"wbmp", QT_TRANSLATE_NOOP("FilePicker", "WBMP picture")},
    {"wmf", QT_TRANSLATE_NOOP("FilePicker", "Windows metafile")},
    {"jp2", QT_TRANSLATE_NOOP("FilePicker", "JPEG 2000 picture")},
    {"j2k", QT_TRANSLATE_NOOP("FilePicker", "JPEG 2000 picture")},
    {"jpc", QT_TRANSLATE_NOOP("FilePicker", "JPEG 2000 code stream")},
    {"j2c", QT_TRANSLATE_NOOP("FilePicker", "JPEG 2000 code stream")},
    {"pgx", QT_TRANSLATE_NOOP("FilePicker", "PGX picture")},
    {"ras", QT_TRANSLATE_NOOP("FilePicker", "Sun raster picture")},
    {"txt", QT_TRANSLATE_NOOP("FilePicker", "Text file")},
    {"csv", QT_TRANSLATE_NOOP("FilePicker", "CSV file")},
    {"doc", QT_TRANSLATE_NOOP("FilePicker", "Word document")},
    {"docx", QT_TRANSLATE_NOOP("FilePicker", "Word document")},
    {"xls", QT_TRANSLATE_NOOP("FilePicker", "Excel workbook")},
    {"xlsx", QT_TRANSLATE_NOOP("FilePicker", "Excel workbook")},
};

// "pdf" for "*.pdf"; empty for any other pattern.
QString plainExtension(const QString &pattern)
{
    // Letters and digits only after the dot, so "*.*" and "*.tar.gz" both count as not plain.
    static const QRegularExpression plain(QStringLiteral("^\\*\\.([A-Za-z0-9]+)$"));
    const QRegularExpressionMatch m = plain.match(pattern);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The name of the files the patterns stand for; empty when there is none to give.
QString typeName(const QStringList &patterns)
{
    // Several patterns get the general name even when they share a type, as "*.tif;*.tiff" does.
    if (patterns.size() > 1)
        return QCoreApplication::translate("FilePicker", "Supported files");
    // value(0) gives an empty string for an empty list, which then matches no entry.
    const QString extension = plainExtension(patterns.value(0)).toLower();
    for (const TypeName &type : kTypeNames)
        if (extension == QLatin1String(type.extension))
            return QCoreApplication::translate("FilePicker", type.name);
    return QString();
}

QMutex &handlerLock()
{
    static QMutex lock;
    return lock;
}

FilePickerHandler &installed()
{
    static FilePickerHandler handler;
    return handler;
}

} // namespace

QStringList PickFiles(const FileDialogRequest &request)
{
    // The mutex is not recursive: calling the handler under it would deadlock a handler that
    // itself opens a picker or installs another handler.
    FilePickerHandler handler;
    {
        QMutexLocker locker(&handlerLock());
        handler = installed();
    }
    return handler ? handler(request) : QStringList();
}

void SetFilePickerHandler(FilePickerHandler handler)
{
    QMutexLocker locker(&handlerLock());
    installed() = std::move(handler);
}

QStringList QtNameFilters(const QString &filter)
{
    QStringList parts = filter.split(QLatin1Char('|'));
    // "a|b||" splits into a, b, "", "": the empty tail is the terminator.
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QStringList filters;
    // "*.tif;*.fax|*.tif;*.fax|*.tif|*.tif||" leaves four parts, so i is 0 and 2, giving
    // "Supported files (*.tif *.fax)" and "TIFF image (*.tif)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns.append(pattern.trimmed());
        if (patterns.isEmpty())
            continue;
        QString description = parts[i].trimmed();
        // The patterns are already trimmed, so spaces come out of the description too: "*.tif;
        // *.fax" still counts as a mere repeat of them.
        if (description.isEmpty()
            || QString(description).remove(QLatin1Char(' ')) == patterns.join(QLatin1Char(';'))) {
            description = typeName(patterns);
            // An unlisted type is named by its pattern: "*.xyz" becomes "*.xyz (*.xyz)".
            if (description.isEmpty())
                description = patterns.join(QLatin1Char(' '));
        }
        filters.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' '))
                       + QLatin1Char(')'));
    }
    return filters;
}

QString DefaultSuffixOf(const QString &nameFilter)
{
    // The last parenthesis, because the description may hold some of its own.
    const qsizetype open = nameFilter.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !nameFilter.endsWith(QLatin1Char(')')))
        return QString();
    // For "PDF document (*.pdf)", open is 13 and the size 20, so mid(14, 5) yields "*.pdf".
    const QStringList patterns = nameFilter.mid(open + 1, nameFilter.size() - open - 2)
                                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return patterns.size() == 1 ? plainExtension(patterns.front()) : QString();
}
