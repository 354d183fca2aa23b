#pragma once

#include "client/admin/AdminMessageSink.h"
#include "client/admin/AdminTimings.h"
#include "client/admin/AdminView.h"
#include "client/admin/CommandConnection.h"
#include "client/session/BackgroundCalls.h"

#include <QString>

#include <memory>

// How a request of an administration dialog ended.
struct AdminReply
{
    enum Status {
        SendFailed, // not sent: the connection could not be started ("Send command failed"
                    // shown), or a request of the dialog still waits (nothing shown)
        NoReply,    // no result within the wait, a refusal (result 0), or the user gave up
        Answered,   // a nonzero result
    };
    Status status = NoReply;
    // The reply result: -1 (or an action's own code) for a setting action, the object's
    // address for a reading action.
    intptr_t code = 0;
    // The reply of a reading action: a QString with the whole reply text, or a record.
    CPayload object;

    bool Ok() const { return status == Answered; }
    // The reply text of a reading action; empty when there is none.
    QString Text();
};

// The shared frame of the administration dialogs: the synchronous request with its bounded
// wait, the message boxes with the console's caption, the member connection's set-up and its
// bounded stop when the dialog closes. The wait runs on a thread of its own while the window
// keeps answering, with a busy box and Cancel once it lasts (the sink's progress); every wait
// has its bound.
//
// A dialog is built in two halves. Its logic (a class of this library, as CServerInfo) takes
// its view interface (derived from IAdminView), an ICommandConnection, an IAdminMessageSink,
// an IAdminTimer where it has timers, and AdminTimings; it handles the posted replies in an
// OnMessage(const MSG &) and closes in OnDestroy. Its window (ui/, derived from
// CAdminDialogBase) implements the view and passes itself as sink and timer. Tests drive the
// logic with CFakeCommandConnection, CScriptedMessageSink and CFakeAdminTimer
// (orvane_client_admin_testing), and a recording view.
class CAdminFrame
{
public:
    enum class Wait {
        Sliced, // one wait of syncWaitMs
        Plain,  // one wait of plainWaitMs (the five reading requests)
    };

    CAdminFrame(IAdminView &view, IAdminMessageSink &boxes, AdminTimings timings = AdminTimings());

    const AdminTimings &Timings() const { return m_timings; }
    IAdminMessageSink &Boxes() { return m_boxes; }

    // A connection kept for the dialog's lifetime: replies to the dialog, logged in between
    // requests.
    void PrepareMember(ICommandConnection &connection);

    // The synchronous request: the button (id 0: none) is disabled, the request sent and
    // waited for; "Send command failed" when the connection cannot start; failTextId (0: none)
    // with the error icon when no nonzero result came, also when the user gave up the wait;
    // the button is enabled again. Nothing is sent while another request of the dialog waits
    // (a timer or a click that came during the wait).
    AdminReply Request(ICommandConnection &connection,
                       const QString &request,
                       Wait wait,
                       UINT failTextId,
                       int buttonId = 0);

    // A box with the console's caption ("Orvane Message").
    int Box(UINT textId, UINT flags);
    int Box(const QString &text, UINT flags);

    // Stops a connection with the closing bound; nothing for none.
    void Close(ICommandConnection *connection);

private:
    IAdminView &m_view;
    IAdminMessageSink &m_boxes;
    AdminTimings m_timings;
    // Made at the first request: the sink is the dialog, whose progress is ready only then.
    std::unique_ptr<CBackgroundCalls> m_calls;
    bool m_waiting = false;
};
