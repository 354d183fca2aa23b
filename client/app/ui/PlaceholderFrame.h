#pragma once

#include "client/app/MainFrame.h"

#include "platform/messages/MessageWindow.h"

#include <QMainWindow>

// A plain main window in place of the client's frame: it has the frame's handle, title and
// show command, and ends the program when it closes.
class CPlaceholderFrame : public QMainWindow, public CMessageWindow, public IMainFrame
{
public:
    // The frame's marker in its user-data word, by which the viewer finds the client.
    static constexpr DWORD kUserData = 0xFAFA00FC;

    explicit CPlaceholderFrame(int templateId);
    ~CPlaceholderFrame() override;

    HWND GetSafeHwnd() const override { return CMessageWindow::GetSafeHwnd(); }
    void SetTitle(const QString &title) override { setWindowTitle(title); }
    void Show(int showCmd) override;

    int TemplateId() const { return m_templateId; }

protected:
    LRESULT WindowProc(MSG &msg) override;
    void closeEvent(QCloseEvent *event) override;

private:
    int m_templateId;
};
