#pragma once

#include "client/session/WaitProgress.h"

class QWidget;

// The wait for the server on screen: a small box with a busy bar and Cancel over the window,
// shown only once a wait lasts long enough to be noticed. The window's events run all along,
// but from the wait's start the window and its dialogs take no clicks or keys.
class CWaitProgressDlg : public IWaitProgress
{
public:
    explicit CWaitProgressDlg(QWidget *parent);
    bool Wait(const std::function<bool()> &finished) override;

    // How long a wait goes before the box shows, and how often the answer is looked for.
    int showAfterMs = 400;
    int pollMs = 20;

private:
    QWidget *m_parent;
};
