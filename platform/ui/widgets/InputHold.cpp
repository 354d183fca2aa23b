#include "InputHold.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>

#include <algorithm>

namespace {

// The holds that live now, the latest last.
std::vector<CInputHold *> g_holds;

// The window at the top of the owner chain: a dialog's owner is its parent's window.
QWidget *TopOwner(QWidget *widget)
{
    QWidget *window = widget->window();
    while (QWidget *owner = window->parentWidget())
        window = owner->window();
    return window;
}

bool IsUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

CInputHold::CInputHold(QWidget *widget)
    : m_pressedBefore(QGuiApplication::mouseButtons())
{
    // A press made under a hold that lives already was dropped: its release is not ended here.
    if (!g_holds.empty())
        m_pressedBefore &= g_holds.back()->m_pressedBefore;
    // Qt does not tell which widget has the press: the one under the pointer now, unless the
    // drag's moves show another below.
    if (m_pressedBefore != Qt::NoButton)
        m_pressed = QApplication::widgetAt(QCursor::pos());
    // Without a widget, the windows hidden now are held too: one that shows during the wait
    // (the main window from the tray) is the program's as much.
    QWidget *top = widget ? TopOwner(widget) : nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!top || (window->isVisible() && TopOwner(window) == top))
            m_windows.emplace_back(window);
    }
    qApp->installEventFilter(this);
    g_holds.push_back(this);
}

CInputHold::~CInputHold()
{
    g_holds.erase(std::find(g_holds.begin(), g_holds.end(), this));
    qApp->removeEventFilter(this);
}

int CInputHold::Active()
{
    return int(g_holds.size());
}

bool CInputHold::Held(QObject *watched) const
{
    if (!watched->isWidgetType())
        return false;
    const QWidget *window = static_cast<QWidget *>(watched)->window();
    return std::any_of(m_windows.begin(), m_windows.end(), [window](const QPointer<QWidget> &w) {
        return w == window;
    });
}

bool CInputHold::EndPressFromBefore(QObject *watched, const QMouseEvent &release)
{
    // The window's own copy of the event comes first; the widgets' is the one that counts.
    if (!watched->isWidgetType() || release.button() == Qt::NoButton)
        return false;
    const bool pressedBefore = m_pressedBefore.testFlag(release.button());
    m_pressedBefore.setFlag(release.button(), false);
    // A hold around this one may still hold the window and end the press.
    if (!pressedBefore || !Held(watched))
        return false;
    // Qt sends a release to the widget that had the press.
    ReleaseOutside(static_cast<QWidget *>(watched),
                   release.button(),
                   release.globalPosition(),
                   release.modifiers(),
                   release.pointingDevice());
    return true;
}

void CInputHold::EndPressesUnderBox(QWidget *window)
{
    if (!m_pressed || m_pressed->window() != window)
        return;
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (m_pressedBefore.testFlag(button))
            ReleaseOutside(m_pressed,
                           button,
                           QCursor::pos(),
                           QGuiApplication::keyboardModifiers(),
                           QPointingDevice::primaryPointingDevice());
    }
}

void CInputHold::ReleaseOutside(QWidget *widget,
                                Qt::MouseButton button,
                                const QPointF &globalPos,
                                Qt::KeyboardModifiers modifiers,
                                const QPointingDevice *device)
{
    Ended(button);
    // Outside the widget's area, so that a button pressed before comes up without a click and
    // a list's drag ends without an item's click; the screen position stays, for a splitter's
    // handle.
    QMouseEvent outside(QEvent::MouseButtonRelease,
                        QPointF(-1, -1),
                        globalPos,
                        button,
                        QGuiApplication::mouseButtons() & ~Qt::MouseButtons(button),
                        modifiers,
                        device);
    QCoreApplication::sendEvent(widget, &outside);
}

void CInputHold::Ended(Qt::MouseButton button)
{
    // Ended once: the holds around this one do not see the release this one takes.
    for (CInputHold *hold : g_holds)
        hold->m_pressedBefore.setFlag(button, false);
}

bool CInputHold::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        // The user's release comes from the window system; the one a hold sends, on its way up
        // from the widget to its parents, does not.
        if (!event->spontaneous())
            return QObject::eventFilter(watched, event);
        if (EndPressFromBefore(watched, *static_cast<QMouseEvent *>(event)))
            return true;
    }
    if (event->type() == QEvent::ShortcutOverride && Held(watched)) {
        // Taken here, so that no shortcut of the window fires; the key itself is held below.
        event->accept();
        return true;
    }
    if (IsUserInput(event->type()) && Held(watched))
        return true;
    // A drag begun before the hold goes no further under it: a list's selection would change
    // what the waiting command reads, a splitter's handle would move.
    if (event->type() == QEvent::MouseMove && Held(watched)
        && (static_cast<QMouseEvent *>(event)->buttons() & m_pressedBefore)) {
        m_pressed = static_cast<QWidget *>(watched);
        return true;
    }
    // Qt drops the mouse's events for a window that a modal box blocks before any filter sees
    // them, a press's release too: a press from before is ended as the box comes up.
    if (event->type() == QEvent::WindowBlocked && Held(watched)
        && static_cast<QWidget *>(watched)->isWindow())
        EndPressesUnderBox(static_cast<QWidget *>(watched));
    // The window manager's close (the title bar's button, Alt+F4) is the user's too: a dialog
    // would reject under the wait, the window close. A close the program asks for is not held.
    if (event->type() == QEvent::Close && event->spontaneous() && Held(watched)) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
