/*
 * Ties a line edit to the matching core and the floating list. Typing arrives through textEdited,
 * keys, focus and mouse presses through the event filter, and clicks on the list through rowTaken.
 * For a key or a click, State() copies the text and selection, the core changes that copy, and
 * Apply() writes it back. ShowOrHide() then makes the list follow the core. Attach must come
 * first, as the control and the list do not exist before it.
 */
#include "AutoCompleteEdit.h"

#include "AutoCompleteList.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

CAutoCompleteEdit::CAutoCompleteEdit()
{
    // A click on a row starts this timer, and typing stops it before it can hide a list that is in
    // use again.
    m_hideAfterClick.setSingleShot(true);
    m_hideAfterClick.setInterval(CAutoCompleteList::kHideAfterClickMs);
    connect(&m_hideAfterClick, &QTimer::timeout, this, [this] {
        m_core.Hide();
        if (m_list)
            m_list->HideList();
    });
}

CAutoCompleteEdit::~CAutoCompleteEdit() = default;

void CAutoCompleteEdit::Attach(QLineEdit *edit)
{
    // The first line edit stays: the list and the connections are made for it once.
    if (m_edit)
        return;
    m_edit = edit;
    // The combo box version sets the kind before it passes on its line edit, so a kind already set
    // is kept.
    m_kind = m_kind ? m_kind : ControlEdit;
    m_list = std::make_unique<CAutoCompleteList>(m_core, edit);
    connect(m_list.get(), &CAutoCompleteList::rowTaken, this, &CAutoCompleteEdit::OnRowTaken);
    connect(edit, &QLineEdit::textEdited, this, &CAutoCompleteEdit::OnTextEdited);
    edit->installEventFilter(this);
}

void CAutoCompleteEdit::Attach(QComboBox *combo)
{
    m_kind = ControlCombo;
    // A combo box has a line edit only while it is editable, so this comes before lineEdit() is
    // used below.
    combo->setEditable(true);
    // What the user types is a recipient, not an entry of the box's own list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    Attach(combo->lineEdit());
    m_combo = combo;
    combo->installEventFilter(this);
}

void CAutoCompleteEdit::SetMode(int flags)
{
    m_core.SetMode(flags);
}

void CAutoCompleteEdit::SetSeparators(const QString &separators)
{
    m_core.SetSeparators(separators);
}

void CAutoCompleteEdit::SetCandidates(const QStringList &candidates)
{
    // Candidates given before Attach are dropped, not kept for later.
    if (m_edit)
        m_core.SetCandidates(candidates);
}

CAutoCompleteCore::EditState CAutoCompleteEdit::State() const
{
    CAutoCompleteCore::EditState state;
    state.text = m_edit->text();
    if (m_edit->hasSelectedText()) {
        state.selStart = m_edit->selectionStart();
        state.selEnd = m_edit->selectionEnd();
    } else {
        // Without a selection both ends are the caret: at position 3 the state is 3 to 3, and
        // Apply() sees an empty range.
        state.selStart = state.selEnd = m_edit->cursorPosition();
    }
    return state;
}

void CAutoCompleteEdit::Apply(const CAutoCompleteCore::EditState &state)
{
    // The component's own change: no filtering of it.
    m_updating = true;
    m_edit->setText(state.text);
    if (state.selEnd > state.selStart)
        m_edit->setSelection(state.selStart, state.selEnd - state.selStart);
    else
        m_edit->setCursorPosition(state.selEnd);
    m_updating = false;
}

void CAutoCompleteEdit::ShowOrHide()
{
    if (m_core.IsShown())
        m_list->ShowUnder();
    else
        m_list->HideList();
}

void CAutoCompleteEdit::OnTextEdited()
{
    if (m_updating)
        return;
    m_hideAfterClick.stop();
    m_core.Filter(m_edit->text(), m_edit->cursorPosition());
    ShowOrHide();
    emit notify(CAutoCompleteCore::NotifyTextChanged);
}

void CAutoCompleteEdit::OnRowTaken(int row)
{
    CAutoCompleteCore::EditState state = State();
    if (!m_core.TakeRow(row, &state))
        return;
    Apply(state);
    m_list->update();
    emit notify(CAutoCompleteCore::NotifyEntryTaken);
    // The taken row stays in sight for a moment.
    m_hideAfterClick.start();
}

bool CAutoCompleteEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_edit)
        return false;
    switch (event->type()) {
    case QEvent::FocusOut:
        // After a click on a row the timer hides the list; losing the focus meanwhile does not cut
        // that short.
        if (!m_hideAfterClick.isActive()) {
            m_core.Hide();
            m_list->HideList();
        }
        break;
    case QEvent::MouseButtonPress:
        // The combo box's drop-down takes over.
        if (watched == m_combo) {
            m_core.Hide();
            m_list->HideList();
        }
        break;
    case QEvent::KeyPress: {
        // Keys reach the combo box, which has the focus, and it hands them to its line edit by
        // a direct call that no filter sees: both are watched.
        if (watched != m_edit && watched != m_combo)
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::SelectAll)) {
            m_edit->selectAll();
            return true;
        }
        CAutoCompleteCore::EditState state = State();
        // Read before OnKey, which can move the first visible row; the list later scrolls from
        // this row to the new one.
        const int firstShown = m_core.FirstVisible();
        // A key that was handled or sent is consumed, so the line edit does not act on it as well.
        // An ignored key goes on to the edit, and any text it types comes back through textEdited.
        switch (m_core.OnKey(key->key(), &state)) {
        case CAutoCompleteCore::KeyIgnored:
            return false;
        case CAutoCompleteCore::KeySend:
            m_list->HideList();
            emit sendRequested();
            return true;
        case CAutoCompleteCore::KeyHandled: {
            const int firstWanted = m_core.FirstVisible();
            Apply(state);
            ShowOrHide();
            if (m_core.IsShown()) {
                m_list->Sync();
                m_list->ScrollStepwise(firstShown, firstWanted);
            }
            return true;
        }
        }
        break;
    }
    default:
        break;
    }
    return false;
}
