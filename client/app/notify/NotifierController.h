#pragma once

#include "CallerInfo.h"
#include "NotifierAnimation.h"

#include "platform/base/WinTypes.h"

#include <QString>
#include <QUrl>

class CContactList;
class INotifyOptions;
class ISoundPlayer;

// What the toast needs outside itself: the account's address book, the browser, the two
// process-wide caller strings that the address-book dialog pre-fills a new contact from, and
// the owner window that a click is reported to.
class INotifierHost
{
public:
    virtual ~INotifierHost() = default;
    // Opens and loads the account's "Contacts.dat" into list; false when it cannot be opened.
    virtual bool OpenContacts(CContactList &list) = 0;
    virtual void OpenUrl(const QUrl &url) = 0;
    virtual void SetCallerStrings(const QString &number, const QString &name) = 0;
    // WM_USER+123 to the owner, wParam the toast's mode.
    virtual void PostClick(int mode) = 0;
};

// The new-fax toast without its window: the sound, the text of a call, the click, and the
// animation state that the window follows.
class CNotifierController
{
public:
    static constexpr UINT WM_NOTIFIER_CLICKED = WM_USER + 123;
    enum Mode { Notice = 0, NewFax = 1, IncomingCall = 2 };
    static constexpr int kCallStayMs = 15000;

    CNotifierController(INotifyOptions &options, ISoundPlayer &sound, INotifierHost &host);

    // Takes a new toast: plays the new-fax sound once per showing, builds a call's text, and
    // starts the animation on the screen whose work area is given. Returns the delay to the
    // first animation tick.
    int Show(const QString &text,
             int mode,
             const QRect &screen,
             const QRect &work,
             QSize skin,
             int showMs = 500,
             int stayMs = 10000,
             int hideMs = 500,
             int step = 1);
    void Hide();
    // A click on the toast.
    void Click();

    QString Text() const { return m_strText; }
    QString LinkText() const { return m_caller.m_strLinkText; }
    int Mode() const { return m_nMode; }
    CNotifierAnimation &Animation() { return m_animation; }
    const CCallerInfo &Caller() const { return m_caller; }

private:
    INotifyOptions &m_options;
    ISoundPlayer &m_sound;
    INotifierHost &m_host;
    CNotifierAnimation m_animation;
    CCallerInfo m_caller;
    QString m_strText;
    int m_nMode = Notice;
    bool m_bShown = false; // the new-fax sound played in this showing
};
