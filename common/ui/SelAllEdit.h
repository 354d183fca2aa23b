#pragma once

#include <QLineEdit>

// An edit that selects its whole text when the user clicks into it while it does not have the
// focus, so that a value can be replaced by typing at once. A click into the focused edit
// places the caret as usual.
class CSelAllEdit : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Qt gives the focus before the press arrives: the press that brought the focus is marked
    // here, and the selection is made again after the release, which would otherwise undo it.
    bool m_selectOnClick = false;
};
