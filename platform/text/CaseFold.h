#pragma once

#include <QString>
#include <QStringView>

// Case folding that keeps offsets: every UTF-16 unit is lowered on its own, so the folded text
// has the length of the original and an offset found in one is valid in the other.
QString FoldCase(QStringView text);

// The offset of `needle` in `haystack` at or after `from`, ignoring case unit by unit; -1 when
// absent. An empty needle is found at `from`.
qsizetype FindNoCase(QStringView haystack, QStringView needle, qsizetype from = 0);

// Whether `needle` stands in `text` at offset `at`, ignoring case unit by unit as FindNoCase does.
bool MatchesNoCaseAt(QStringView text, qsizetype at, QStringView needle);
