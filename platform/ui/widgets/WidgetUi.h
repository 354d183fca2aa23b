#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

class QMessageBox;
class QWidget;

// The widget implementations of the user-interface services (message box, file and folder
// pickers). A program installs them once at start-up, after creating its QApplication.
void InstallWidgetUi();

// The box that MessageBox shows, built but not shown: buttons, default and escape buttons,
// icon and caption after the flags. The caller owns it.
QMessageBox *CreateMessageBoxWidget(HWND owner,
                                    const QString &text,
                                    const QString &caption,
                                    UINT flags);
// The answer (IDOK, IDYES, ...) for the button the user pressed.
int MessageBoxAnswer(const QMessageBox &box);

// The widget that stands for a window handle of this process, or null.
QWidget *OwnerWidget(HWND owner);
