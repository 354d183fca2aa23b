#pragma once

#include <QString>
#include <QStringList>

// The logic of the autocomplete drop-down without its windows: which candidates match the text
// around the caret, which row is selected, what the text becomes when an entry is taken, and
// what a key does. The edit and its floating list are thin widgets over it.
//
// In token mode the search text is the recipient the caret is in: from just after the nearest
// separator left of the caret to the next separator right of it. The first separator is the one
// appended after an accepted entry.
class CAutoCompleteCore
{
public:
    // Mode flags.
    static constexpr int ModeToken = 2;
    static constexpr int ModeContains = 32;
    // The most rows shown before the list scrolls.
    static constexpr int MaxRows = 8;
    // The notification to the control's parent (wParam: an entry was taken, the text changed).
    static constexpr unsigned WM_AUTOCOMPLETE = 0x8B0;
    static constexpr unsigned NotifyEntryTaken = 256;
    static constexpr unsigned NotifyTextChanged = 1024;

    // What a key press does.
    enum KeyResult {
        KeyIgnored, // not ours: the control handles it
        KeyHandled, // the core changed the text or the selection; the key is swallowed
        KeySend,    // the Send command; the key is swallowed
    };

    // The text the edit shows and the selection in it (start == end: the caret).
    struct EditState
    {
        QString text;
        int selStart = 0;
        int selEnd = 0;
    };

    void SetMode(int flags);
    int Mode() const { return m_mode; }
    void SetSeparators(const QString &separators) { m_separators = separators; }
    QString Separators() const { return m_separators; }
    // Replaces the candidates and sorts them (without regard to case).
    void SetCandidates(const QStringList &candidates);
    const QStringList &Candidates() const { return m_candidates; }

    // The token around the caret: [*start, *end).
    static void TokenBounds(
        const QString &text, int caret, const QString &separators, int *start, int *end);

    // The text changed (not by the core): finds the matches of the token at the caret. True
    // when the list is to show.
    bool Filter(const QString &text, int caret);
    void Hide();
    bool IsShown() const { return m_shown; }
    const QStringList &Matches() const { return m_matches; }
    int Selected() const { return m_selected; }
    int FirstVisible() const { return m_firstVisible; }

    // The list's height for `rows` matches: whole rows, at most MaxRows, and the two borders.
    static int ListHeight(int matches, int rowHeight, int borderHeight);
    // More matches than rows shown: the scroll bar shows.
    bool NeedsScrollBar() const { return m_matches.size() > MaxRows; }
    // The rows that fit in the list as it is sized (at least one).
    void SetRowsFit(int rows) { m_rowsFit = rows < 1 ? 1 : rows; }
    int RowsFit() const { return m_rowsFit; }
    // Scrolling by the scroll bar (kept inside the rows).
    void ScrollTo(int firstVisible);

    // A key on the control: Up, Down, Enter or Escape (Qt::Key values). May change `edit`.
    KeyResult OnKey(int key, EditState *edit);
    // The pointer is over row `row` (-1: none).
    void Hover(int row);
    // A click on row `row`: the entry is taken and the separator appended, caret at the end.
    // False for a click outside the rows (the list stays as it is).
    bool TakeRow(int row, EditState *edit);

private:
    // Puts the selected entry in place of the token; the entry stays selected.
    void ReplaceToken(EditState *edit);
    void EnsureVisible();

    int m_mode = 0;
    QString m_separators = QStringLiteral(";");
    QStringList m_candidates;
    QStringList m_matches;
    bool m_shown = false;
    int m_selected = -1;
    int m_firstVisible = 0;
    int m_rowsFit = MaxRows;
    int m_tokenStart = 0;
    int m_tokenEnd = 0;
};
