#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

// The order of the cells of a report list. Each text is read once as what it may be (a digit
// string, a hexadecimal or decimal number, a date) and two cells compare by the first rule that
// applies to both; a sort reads every cell of a column once and sorts the rows by the readings.
namespace ReportSort {

// Every reading of a cell text, made once per cell for a sort rather than once per comparison.
// The text is a view of the cell: the rows stay untouched while their order is worked out.
struct CellKey
{
    QStringView text;
    QStringView digitsValue; // the digit string without its leading zeros
    bool digits = false;
    bool hexOk = false;
    bool decimalOk = false;
    uint32_t hex = 0;
    // The decimal value and the date are read only when a comparison needs them: number
    // columns never read a date, and most never convert a decimal.
    mutable bool decimalRead = false;
    mutable double decimal = 0;
    mutable int dateState = -1; // -1 not read yet, 0 no date, 1 a date
    mutable qint64 date = 0;

    double Decimal() const;
    bool HasDate() const;
};

CellKey ReadCell(QStringView text);

// The first rule that applies to both texts decides: digits only, hexadecimal, decimal, date,
// then the texts code unit by code unit. < 0, 0 or > 0.
int CompareKeys(const CellKey &a, const CellKey &b);
int CompareCells(const QString &a, const QString &b);

// Sorts one group of rows (their indices into keys, in list order) by their readings. Not
// stable.
void SortGroup(const std::vector<CellKey> &keys, bool ascending, std::vector<int> &rows);

} // namespace ReportSort
