#pragma once

#include "client/admin/AdminMessageSink.h"
#include "client/admin/AdminTimer.h"
#include "client/admin/AnchorLayout.h"
#include "client/session/ui/WaitProgressDlg.h"

#include "platform/messages/MessageWindow.h"

#include <QDialog>

#include <initializer_list>
#include <utility>

// The window side of every administration dialog: a window handle that the connection's
// replies are posted to, window timers that come back as OnTimerTick, message boxes owned by
// the dialog (through a sink that tests replace), the busy box over the dialog while it waits
// for the server, and controls found by their numbers (their object names).
class CAdminDialogBase :
    public QDialog,
    public CMessageWindow,
    public IAdminTimer,
    public IAdminMessageSink
{
public:
    explicit CAdminDialogBase(QWidget *parent = nullptr);
    ~CAdminDialogBase() override;

    void StartTimer(UINT_PTR id, UINT ms) override;
    void KillTimer(UINT_PTR id) override;

    // The dialog's boxes and waits go to the sink: the platform's boxes and the busy box over
    // the dialog unless a test sets its own (null restores the platform's).
    void SetMessageSink(IAdminMessageSink *sink) { m_sink = sink ? sink : &m_platformBoxes; }
    int Show(const QString &text, const QString &caption, UINT flags) override
    {
        return m_sink->Show(text, caption, flags);
    }
    // The waits show where the boxes do: on the dialog, unless a test takes both.
    IWaitProgress &Progress() override { return m_sink->Progress(); }

protected:
    // For a resizable dialog whose controls are placed by geometry: records each control (by
    // its number) where it stands now, in a client area of the dialog's present size, which
    // also becomes the dialog's minimum size. From then on every resize places them again.
    void AnchorControls(std::initializer_list<std::pair<int, CAnchorLayout::Anchor>> controls);
    void resizeEvent(QResizeEvent *event) override;

    // A control by its number; null when there is none.
    QWidget *Control(int id) const;
    void EnableById(int id, bool enable);
    // Ends the dialog with IDOK (accept) or anything else (reject).
    void EndWith(int result);

    LRESULT WindowProc(MSG &msg) override;
    virtual void OnTimerTick(UINT_PTR) {}
    // A posted message; true when the dialog took it.
    virtual bool OnPosted(MSG &) { return false; }

private:
    void PlaceAnchored();

    CAnchorLayout m_anchors;
    CWaitProgressDlg m_progress{this};
    CPlatformMessageSink m_platformBoxes{m_progress};
    IAdminMessageSink *m_sink = &m_platformBoxes;
};
