/*
 * Keeps the candidate list sorted, picks the entries that match the text at the caret and edits
 * that text as rows are chosen. Filter runs first: it records the token's bounds and the matches,
 * and OnKey and TakeRow then write over those bounds through ReplaceToken. A selection is an index
 * into the current matches, so it is dropped when their count changes. Hide only clears the shown
 * flag; matches, selection and bounds stay until the next Filter.
 */
#include "AutoCompleteCore.h"

#include <Qt>

#include <algorithm>

namespace {

void SortNoCase(QStringList *list)
{
    std::stable_sort(list->begin(), list->end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

} // namespace

void CAutoCompleteCore::SetMode(int flags)
{
    m_mode = flags;
}

void CAutoCompleteCore::SetCandidates(const QStringList &candidates)
{
    m_candidates = candidates;
    SortNoCase(&m_candidates);
}

// Walks outwards from the caret until a separator stops it on each side. With separator ";" and
// "ann;bob;cy", caret 5 gives [4, 7), which is "bob". A caret between two separators gives an
// empty token, which makes Filter hide the list.
void CAutoCompleteCore::TokenBounds(
    const QString &text, int caret, const QString &separators, int *start, int *end)
{
    caret = std::clamp(caret, 0, int(text.size()));
    int s = caret;
    while (s > 0 && !separators.contains(text.at(s - 1)))
        --s;
    int e = caret;
    while (e < text.size() && !separators.contains(text.at(e)))
        ++e;
    *start = s;
    *end = e;
}

bool CAutoCompleteCore::Filter(const QString &text, int caret)
{
    QString search;
    if (m_mode & ModeToken) {
        TokenBounds(text, caret, m_separators, &m_tokenStart, &m_tokenEnd);
        search = text.mid(m_tokenStart, m_tokenEnd - m_tokenStart);
    } else {
        // Without token mode the whole text is the token, so a taken entry replaces all of it.
        m_tokenStart = 0;
        m_tokenEnd = int(text.size());
        search = text;
    }
    if (search.isEmpty() || m_candidates.isEmpty()) {
        Hide();
        return false;
    }
    const QString upper = search.toUpper();
    QStringList matches;
    for (const QString &candidate : m_candidates) {
        const QString c = candidate.toUpper();
        if ((m_mode & ModeContains) ? c.contains(upper) : c.startsWith(upper))
            matches << candidate;
    }
    if (matches.isEmpty()) {
        Hide();
        return false;
    }
    SortNoCase(&matches);
    if (matches.size() != m_matches.size()) {
        m_selected = -1;
        m_firstVisible = 0;
    }
    m_matches = matches;
    m_shown = true;
    return true;
}

void CAutoCompleteCore::Hide()
{
    m_shown = false;
}

// With 12 matches, rows of 16 and borders of 1 the height is 8 * 16 + 2 = 130.
int CAutoCompleteCore::ListHeight(int matches, int rowHeight, int borderHeight)
{
    return rowHeight * std::min(matches, int(MaxRows)) + 2 * borderHeight;
}

void CAutoCompleteCore::ScrollTo(int firstVisible)
{
    // The last allowed top row leaves the list full: 12 matches with 8 rows fitting stop at 4.
    const int last = std::max(0, int(m_matches.size()) - m_rowsFit);
    m_firstVisible = std::clamp(firstVisible, 0, last);
}

void CAutoCompleteCore::EnsureVisible()
{
    if (m_selected < 0)
        return;
    if (m_selected < m_firstVisible)
        m_firstVisible = m_selected;
    else if (m_selected >= m_firstVisible + m_rowsFit)
        m_firstVisible = m_selected - m_rowsFit + 1;
}

// Needs a valid m_selected. The token's end moves to the end of the new entry, so the next arrow
// key replaces that entry instead of adding to it: in "ann;bo" the token [4, 6) becomes [4, 11)
// after "Bob Lee" is put in.
void CAutoCompleteCore::ReplaceToken(EditState *edit)
{
    const QString &entry = m_matches.at(m_selected);
    const int start = std::min(m_tokenStart, int(edit->text.size()));
    const int end = std::clamp(m_tokenEnd, start, int(edit->text.size()));
    edit->text = edit->text.left(start) + entry + edit->text.mid(end);
    m_tokenEnd = start + int(entry.size());
    edit->selStart = start;
    edit->selEnd = m_tokenEnd;
}

CAutoCompleteCore::KeyResult CAutoCompleteCore::OnKey(int key, EditState *edit)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter) {
        // An empty field, or one that ends with a separator, has nothing to complete: Enter
        // sends the fax.
        const bool endsWithSeparator = !edit->text.isEmpty()
                                       && m_separators.left(2).contains(edit->text.back());
        if (!m_shown || endsWithSeparator) {
            Hide();
            return KeySend;
        }
    }
    if (!m_shown || m_matches.isEmpty())
        return KeyIgnored;
    // The arrow keys have already put the entry into the text, so only the separator is added
    // here.
    if (enter || key == Qt::Key_Escape) {
        Hide();
        if (!m_separators.isEmpty())
            edit->text += m_separators.at(0);
        edit->selStart = edit->selEnd = int(edit->text.size());
        return KeyHandled;
    }
    const int count = int(m_matches.size());
    // Both directions wrap round, and with nothing selected (-1) Up starts at the last row and
    // Down at the first.
    if (key == Qt::Key_Up)
        m_selected = m_selected <= 0 ? count - 1 : m_selected - 1;
    else if (key == Qt::Key_Down)
        m_selected = m_selected < 0 || m_selected >= count - 1 ? 0 : m_selected + 1;
    else
        return KeyIgnored;
    EnsureVisible();
    ReplaceToken(edit);
    return KeyHandled;
}

void CAutoCompleteCore::Hover(int row)
{
    if (row >= 0 && row < m_matches.size())
        m_selected = row;
}

bool CAutoCompleteCore::TakeRow(int row, EditState *edit)
{
    if (!m_shown || row < 0 || row >= m_matches.size())
        return false;
    m_selected = row;
    ReplaceToken(edit);
    if (!m_separators.isEmpty())
        edit->text += m_separators.at(0);
    edit->selStart = edit->selEnd = int(edit->text.size());
    return true;
}
