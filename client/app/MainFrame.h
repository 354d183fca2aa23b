#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

// The client's main window as the start-up sees it. The frame with its fax lists, menus and
// toolbars is a class of its own; a plain window stands in until then.
class IMainFrame
{
public:
    virtual ~IMainFrame() = default;
    // The window handle that WM_VIEWER_SEND_FAX and the receive threads' reports go to.
    virtual HWND GetSafeHwnd() const = 0;
    virtual void SetTitle(const QString &title) = 0;
    // The start-up show command (2: minimized).
    virtual void Show(int showCmd) = 0;
};
