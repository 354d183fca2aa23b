#include "FilePicker.h"

#include <QMutex>

namespace {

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
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns.append(pattern.trimmed());
        if (patterns.isEmpty())
            continue;
        const QString description = parts[i].trimmed();
        filters.append((description.isEmpty() ? patterns.join(QLatin1Char(' ')) : description)
                       + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters;
}
