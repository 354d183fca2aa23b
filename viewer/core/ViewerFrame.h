#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

// The viewer's main window as the application sees it. The frame with its bars, page view and
// thumbnails is a class of its own; a plain window stands in until then.
class IViewerFrame
{
public:
    virtual ~IViewerFrame() = default;
    // The handle that other viewers and the client send to.
    virtual HWND GetSafeHwnd() const = 0;
    // Appends the pages of a printed file to the document, all read before it returns (the
    // printing viewer deletes the file then). False when nothing was appended: no document,
    // or the file cannot be read.
    virtual bool AppendPrintedFile(const QString &path) = 0;
    virtual void BringToFront() = 0;
};
