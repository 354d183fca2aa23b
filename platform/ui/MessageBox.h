#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

#include <functional>

// Message box flags and answers, with the Windows values (callers and tests compare them).
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The message-box service. On the GUI thread it shows a modal box and returns the answer.
// From any other thread the box is queued to the GUI thread and the call returns IDOK at once:
// a worker never waits for a user. Without a QCoreApplication (a console program) the box is
// shown on the calling thread. An empty caption is the platform's default (DefaultCaption).
int MessageBox(HWND owner, const QString &text, const QString &caption, UINT flags);
// The same, and answered(answer) runs once the user has answered the box: on the GUI thread
// (or on the calling thread where the box is shown there). For a worker that must not raise
// the same box again while one is still open.
void MessageBoxThen(HWND owner,
                    const QString &text,
                    const QString &caption,
                    UINT flags,
                    std::function<void(int answer)> answered);

// The programs install the widget implementation at start-up (InstallWidgetUi); tests install
// a spy (CMessageBoxSpy). The handler runs on the GUI thread, also for boxes that workers ask
// for, and gives the answer. An empty handler restores the headless default (stderr, IDOK).
using MessageBoxHandler
    = std::function<int(HWND owner, const QString &text, const QString &caption, UINT flags)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
