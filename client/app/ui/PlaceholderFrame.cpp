/*
 * Joins a Qt main window to a message-window handle: a WM_CLOSE that reaches the handle is turned
 * into a Qt close, so it passes through closeEvent like a close by the user, and an accepted one
 * quits the application.
 */
#include "PlaceholderFrame.h"

#include "platform/messages/Messages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>

CPlaceholderFrame::CPlaceholderFrame(int templateId)
    : m_templateId(templateId)
{
    setObjectName(QString::number(templateId));
    setCentralWidget(new QLabel(this));
    resize(640, 480);
    CreateHandle(true, this);
    SetWindowLong(CMessageWindow::GetSafeHwnd(), GWL_USERDATA, LONG(kUserData));
}

CPlaceholderFrame::~CPlaceholderFrame()
{
    DestroyHandle();
}

void CPlaceholderFrame::Show(int showCmd)
{
    // Just 2 (SW_SHOWMINIMIZED) starts minimised; other values show the window normally.
    if (showCmd == 2)
        showMinimized();
    else
        show();
}

LRESULT CPlaceholderFrame::WindowProc(MSG &msg)
{
    if (msg.message == WM_CLOSE)
        close();
    return 0;
}

void CPlaceholderFrame::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        QCoreApplication::quit();
}
