#pragma once

#include "viewer/core/ViewerFrame.h"

#include "platform/messages/MessageWindow.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>

class CLintrelApp;

// A plain main window in place of the viewer's frame: it has the frame's handle, title and
// mode, takes part in the print merge (registered as a draft in modes 2 to 5, appending the
// files of WM_MERGE_PRINT to a document of page files) and ends the program when it closes.
class CViewerPlaceholderFrame : public QMainWindow, public CMessageWindow, public IViewerFrame
{
public:
    explicit CViewerPlaceholderFrame(CLintrelApp &app);
    ~CViewerPlaceholderFrame() override;

    HWND GetSafeHwnd() const override { return CMessageWindow::GetSafeHwnd(); }
    bool AppendPrintedFile(const QString &path) override;
    void BringToFront() override;

    // The document: the file opened at the start (if any), then every merged file, each as
    // read when it came.
    bool OpenDocument(const QString &path);
    const QList<QByteArray> &PageFiles() const { return m_pageFiles; }
    // Shows the window and sets it up for the viewer's mode.
    void SetMode();

protected:
    LRESULT WindowProc(MSG &msg) override;
    void closeEvent(QCloseEvent *event) override;

private:
    CLintrelApp &m_app;
    QList<QByteArray> m_pageFiles;
    bool m_bRegistered = false;
};
