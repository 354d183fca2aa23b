#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

#include <functional>

// The folder-browsing service. Programs install the widget implementation at start-up
// (InstallWidgetUi); tests install a spy (CFilePickerSpy). Without either, nothing is chosen.

// The chosen folder, ending in '/'; empty when the user cancelled. Call it on the GUI thread.
QString PickFolder(HWND owner, const QString &title, const QString &startFolder);

using FolderPickerHandler
    = std::function<QString(HWND owner, const QString &title, const QString &startFolder)>;
void SetFolderPickerHandler(FolderPickerHandler handler);
