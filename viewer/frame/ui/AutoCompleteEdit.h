#pragma once

#include "viewer/frame/AutoCompleteCore.h"

#include <QObject>
#include <QTimer>

#include <memory>

class CAutoCompleteList;
class QComboBox;
class QLineEdit;

// Autocomplete on an existing line edit or combo box (its line edit gets the caret work): an
// event filter that filters the candidates as the user types, drives the floating list with the
// keys, and tells the parent (WM_AUTOCOMPLETE as signals). Enter with nothing to complete is
// the Send command.
class CAutoCompleteEdit : public QObject
{
    Q_OBJECT
public:
    static constexpr int ControlEdit = 1;
    static constexpr int ControlCombo = 2;

    CAutoCompleteEdit();
    ~CAutoCompleteEdit() override;

    void Attach(QLineEdit *edit);
    void Attach(QComboBox *combo);
    // Attaches first when needed (not here: the control must be given).
    void SetMode(int flags);
    void SetSeparators(const QString &separators);
    void SetCandidates(const QStringList &candidates);

    CAutoCompleteCore &Core() { return m_core; }
    CAutoCompleteList *List() const { return m_list.get(); }
    int ControlKind() const { return m_kind; }

signals:
    // An entry was taken (256) or the text changed (1024).
    void notify(unsigned what);
    // Enter with nothing to complete.
    void sendRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnTextEdited();
    void OnRowTaken(int row);
    void Apply(const CAutoCompleteCore::EditState &state);
    CAutoCompleteCore::EditState State() const;
    void ShowOrHide();

    CAutoCompleteCore m_core;
    std::unique_ptr<CAutoCompleteList> m_list;
    QLineEdit *m_edit = nullptr;
    QComboBox *m_combo = nullptr;
    int m_kind = 0;
    bool m_updating = false;
    QTimer m_hideAfterClick;
};
