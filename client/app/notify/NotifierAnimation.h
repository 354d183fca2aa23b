#pragma once

#include <QRect>
#include <QSize>

// How the new-fax toast slides out of the taskbar's edge, stays and slides back, without the
// window: the widget asks Tick() what to do next and runs one timer with the answer.
//
// The window grows out of the work area's edge next to the taskbar, one step per tick, at the
// corner nearest the clock (bottom right; top right for a taskbar on top; bottom left or
// bottom right for one on the side).
class CNotifierAnimation
{
public:
    enum Side { Top, Left, Right, Bottom };
    enum State { Hidden = 0, Showing = 1, Staying = 2, Hiding = 3 };

    // The taskbar's side, from a screen and its work area; bottom when the work area covers
    // the whole screen.
    static Side TaskbarSide(const QRect &screen, const QRect &work);
    // Time per tick: time / (size / step). A size below one step (a skin that did not load)
    // or a step of 0 would divide by zero: the whole time is one tick then.
    static int TickInterval(int timeMs, int size, int step);
    // The window fully out.
    static QRect FinalRect(Side side, const QRect &work, QSize skin);

    // Starts showing; returns the delay to the first tick. A toast already out slides on from
    // where it is rather than starting again from the edge.
    int Start(const QRect &screen,
              const QRect &work,
              QSize skin,
              int showMs,
              int stayMs,
              int hideMs,
              int step);
    // One tick: the window moves a step, or the stay ends. The delay to the next tick; once
    // the window is back, state() is Hidden and no tick follows.
    int Tick();
    void Hide();

    State state() const { return m_state; }
    Side side() const { return m_side; }
    // Where the window is now (empty while hidden).
    QRect Current() const { return m_current; }
    QRect Final() const { return m_final; }
    int ShowInterval() const { return m_showInterval; }
    int HideInterval() const { return m_hideInterval; }

private:
    // The extent along the sliding axis, and the rectangle for an extent.
    int Extent() const;
    QRect RectFor(int extent) const;

    State m_state = Hidden;
    Side m_side = Bottom;
    QRect m_final;
    QRect m_current;
    int m_step = 1;
    int m_stayMs = 0;
    int m_showInterval = 0;
    int m_hideInterval = 0;
};
