// The report list's typed comparison and sort over cell texts from the server and the files:
// lines of the input are the rows. The comparison must be a consistent order of its own
// (reflexive and antisymmetric) and the sort a permutation of the rows.
#include "common/ReportModel.h"
#include "common/ReportSort.h"

#include <QString>
#include <QStringList>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const int ab = ReportSort::CompareCells(lines[i], lines[i + 1]);
        const int ba = ReportSort::CompareCells(lines[i + 1], lines[i]);
        if (ReportSort::CompareCells(lines[i], lines[i]) != 0 || (ab > 0) != (ba < 0)
            || (ab < 0) != (ba > 0))
            __builtin_trap();
    }
    CReportModel model;
    model.SetColumnHeader(QStringLiteral("Text,100"));
    model.SetSeparatorText(QStringLiteral("-"));
    for (const QString &line : lines)
        model.InsertItem(model.GetItemCount(), {line});
    model.SortItems(0, TRUE);
    model.SortItems(0, FALSE);
    QStringList sorted;
    for (int r = 0; r < model.GetItemCount(); ++r)
        sorted.append(model.GetItemText(r, 0));
    QStringList a = lines;
    a.sort();
    sorted.sort();
    if (a != sorted)
        __builtin_trap();
    model.ExportBytes();
    return 0;
}
