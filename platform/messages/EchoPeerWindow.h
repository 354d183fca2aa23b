#pragma once

#include "MessageWindow.h"

// The window of the other process of the cross-process message tests and of the benchmark. A
// send of WM_USER+2 answers wParam + lParam; WM_USER+3 is echoed to the report window with the
// same parameters (a round trip); WM_CLOSE ends the process's Qt loop; any other message posted
// to it is reported to the report window as WM_APP (wParam the message, lParam this window).
class CEchoPeerWindow : public CMessageWindow
{
public:
    explicit CEchoPeerWindow(HWND reportTo);
    ~CEchoPeerWindow() override;

    // The peer process's life, once its QCoreApplication exists: the top-level window with the
    // user-data word, "READY <hwnd>" on standard output, and the Qt loop until WM_CLOSE. 1 when
    // the window cannot be made.
    static int Run(HWND reportTo, LONG userData);

protected:
    LRESULT WindowProc(MSG &msg) override;

private:
    HWND m_reportTo;
};
