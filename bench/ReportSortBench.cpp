// Sorting the report list by a column of fax numbers, names and dates, as the fax lists do.
#include "common/ReportModel.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

static void FillList(CReportModel &model, int rows)
{
    model.SetColumnHeader(QStringLiteral("Number,100;Name,100;Date,120"));
    const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
    for (int i = 0; i < rows; ++i) {
        const int k = (i * 7919) % rows;
        model.InsertItem(i,
                         {QStringLiteral("0049%1").arg(301234567 + k * 37),
                          QStringLiteral("Contact %1").arg(k),
                          start.addSecs(k * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    }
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
BENCHMARK(BM_SortColumn)->ArgsProduct({{1000, 10000}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
