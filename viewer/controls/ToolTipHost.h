#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>

// What the tooltip's logic needs of its window and of the desktop. The window implements it;
// tests give a fake with its own clock.
class IToolTipHost
{
public:
    virtual ~IToolTipHost() = default;
    // Starts (or restarts) the timer; it fires until killed.
    virtual void SetTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
    // The mouse position in screen coordinates.
    virtual QPoint CursorPos() = 0;
    // The union of all screens.
    virtual QRect VirtualScreen() = 0;
    // Moves, shapes and shows the window without taking the focus.
    virtual void ShowWindow(const QRect &rect, const QRegion &shape) = 0;
    virtual void MoveWindow(const QPoint &topLeft) = 0;
    virtual void HideWindow() = 0;
    virtual bool IsWindowVisible() = 0;
    // Paints the tip again (the window asks the logic for the picture).
    virtual void Repaint() = 0;
};
