#pragma once

class QDialog;

// Runs the address-book and the signature dialogs without blocking the main window. Qt widgets
// live on one thread, so instead of a user-interface thread of their own the dialogs open
// modeless on the GUI thread and are deleted when they close; the main window takes input, and
// the caller's event loop, its timers and the connections' posts go on meanwhile.
class CDialogRunner
{
public:
    // Opens the dialog and hands it over (it deletes itself on close). False, and nothing
    // happens, without a dialog.
    static bool Run(QDialog *dialog);
};
