#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QMouseEvent;
class QPointingDevice;
class QPointF;
class QWidget;

// Holds the user's mouse and keys (an input method's text too) and the window manager's close
// away from a window and from the dialogs and boxes it owns while it lives: what is clicked,
// typed or closed there meanwhile is not taken. Windows made while it lives (the busy box, a
// box a handler shows meanwhile) are not held, so that they can still be answered. A
// press made before the hold is still ended by its release (a list's selection by dragging, a
// splitter's handle would otherwise stay held down), away from the widget, so that nothing is
// clicked under the wait; its drag goes no further meanwhile.
class CInputHold : public QObject
{
public:
    // The window of `widget` and every window of the same family that shows now; without a
    // widget, every window there is now, shown or hidden.
    explicit CInputHold(QWidget *widget);
    ~CInputHold() override;

    // How many holds live now. The windows' thread alone makes holds and asks.
    static int Active();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Held(QObject *watched) const;
    bool EndPressFromBefore(QObject *watched, const QMouseEvent &release);
    void EndPressesUnderBox(QWidget *window);
    void ReleaseOutside(QWidget *widget,
                        Qt::MouseButton button,
                        const QPointF &globalPos,
                        Qt::KeyboardModifiers modifiers,
                        const QPointingDevice *device);
    static void Ended(Qt::MouseButton button);

    std::vector<QPointer<QWidget>> m_windows;
    // The mouse buttons down when the hold began: their releases still end those presses.
    Qt::MouseButtons m_pressedBefore;
    // The widget that has that press, as far as it shows.
    QPointer<QWidget> m_pressed;
};
