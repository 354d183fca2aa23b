#pragma once

#include "client/session/ListenInSession.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;

// The "Listen in" window (1185): Exit, a line of text, the progress bar 1189 of queued voice
// blocks (0 to 12) and the hidden counters 1187 (blocks queued) and 1188 (voice notifications).
// Modeless; closing it ends the listen-in and deletes the window.
//
// The opener sets the recording name, then calls Create, which starts the session and shows
// the window.
class CListenInDlg : public QDialog, public IListenInView
{
    Q_OBJECT
public:
    explicit CListenInDlg(ClientContext &context = ClientContext::Instance(),
                          ListenInSettings settings = {},
                          QWidget *parent = nullptr);
    ~CListenInDlg() override;

    CListenInSession &Session() { return *m_session; }
    void SetRecordingName(const QString &name) { m_session->SetRecordingName(name); }
    // Starts the session and shows the window; FALSE when the window is about to close.
    BOOL Create();

    void SetProgress(int queued) override;
    void ShowCounters(int queued, int datagrams) override;
    void CloseWindow() override;

    void done(int result) override;

private:
    std::unique_ptr<CListenInSession> m_session;
    QProgressBar *m_progress = nullptr;
    QLabel *m_queued = nullptr;
    QLabel *m_datagrams = nullptr;
};
