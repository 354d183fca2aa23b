// Sorting the report list by a column of fax numbers, names and dates, as the fax lists do,
// beside std::sort of the same texts (the floor: one string comparison per step).
#include "common/ReportModel.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

#include <algorithm>
#include <vector>

static QStringList MakeRow(int k)
{
    static const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    return {QStringLiteral("0049%1").arg(301234567 + k * 37),
            QStringLiteral("Contact %1").arg(k),
            start.addSecs(qint64(k) * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
}

static int Shuffled(int i, int rows)
{
    return int((qint64(i) * 7919) % rows);
}

static void FillList(CReportModel &model, int rows)
{
    model.SetColumnHeader(QStringLiteral("Number,100;Name,100;Date,120"));
    for (int i = 0; i < rows; ++i)
        model.InsertItem(i, MakeRow(Shuffled(i, rows)));
}

static void BM_SortColumn(benchmark::State &state)
{
    CReportModel model;
    FillList(model, int(state.range(0)));
    const int column = int(state.range(1));
    bool ascending = true;
    for (auto _ : state) {
        model.SortItems(column, ascending);
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same texts in a vector, sorted in turn up and down as the list is.
static void BM_StdSortColumn(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const int column = int(state.range(1));
    std::vector<QString> texts;
    texts.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i)
        texts.push_back(MakeRow(Shuffled(i, rows))[column]);
    bool ascending = true;
    for (auto _ : state) {
        if (ascending)
            std::sort(texts.begin(), texts.end());
        else
            std::sort(texts.begin(), texts.end(), std::greater<QString>());
        ascending = !ascending;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Alternated so that the list and its floor see the same machine.
BENCHMARK(BM_SortColumn)->ArgsProduct({{10000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortColumn)->ArgsProduct({{10000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortColumn)->ArgsProduct({{100000}, {1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortColumn)->ArgsProduct({{100000}, {1, 2}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
