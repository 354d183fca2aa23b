#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// Builds a zip archive of the given (name, content) entries in memory.
QByteArray MakeZip(const std::vector<std::pair<QString, QByteArray>> &entries);

// A small workbook of two sheets, "People" and "Other". "People" has the header
// First | Last | Fax in row 1, then row 2: Ann | (no cell) | 0123 as a shared string, and
// row 4: Bob (inline string) | Lee | 555 (number), with row 3 missing.
QByteArray MakeTestXlsx();

// A BIFF8 workbook (.xls) in a compound file: one sheet "Sheet1" with First, Last, Fax in its
// first row and Ann, Lee, 1234 in its second (the number as a NUMBER record). Other dimensions
// (rows and columns of the sheet's DIMENSIONS record) keep only the cells inside them.
QByteArray MakeTestXls(quint32 rows = 2, quint16 columns = 3);
