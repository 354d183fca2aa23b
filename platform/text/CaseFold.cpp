/*
 * Compares UTF-16 text ignoring case, one code unit at a time, so folded text keeps its length and
 * its indexes fit the original.
 */
#include "CaseFold.h"

namespace {

inline char16_t fold(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
    // Surrogates and characters whose lower case lies outside the BMP keep their unit.
    const char32_t lower = QChar::toLower(char32_t(u));
    return lower <= 0xFFFF ? char16_t(lower) : u;
}

} // namespace

QString FoldCase(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = QChar(fold(text[i]));
    return out;
}

qsizetype FindNoCase(QStringView haystack, QStringView needle, qsizetype from)
{
    if (from < 0)
        from = 0;
    if (needle.size() > haystack.size())
        return -1;
    // The last start where the needle still fits: sizes 5 and 2 give 3. An empty needle matches at
    // `from`, even at the very end.
    const qsizetype last = haystack.size() - needle.size();
    for (qsizetype i = from; i <= last; ++i) {
        if (MatchesNoCaseAt(haystack, i, needle))
            return i;
    }
    return -1;
}

bool MatchesNoCaseAt(QStringView text, qsizetype at, QStringView needle)
{
    // Subtracting once `at` is known to be in range avoids the overflow that adding the needle's
    // size could cause.
    if (at < 0 || at > text.size() || needle.size() > text.size() - at)
        return false;
    for (qsizetype j = 0; j < needle.size(); ++j) {
        if (fold(text[at + j]) != fold(needle[j]))
            return false;
    }
    return true;
}
