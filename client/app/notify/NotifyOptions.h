#pragma once

#include <QString>

// The application's live copies of the notice options (read at start-up, changed by the
// options dialog) and the folders they come with. All on the GUI thread.
class INotifyOptions
{
public:
    virtual ~INotifyOptions() = default;

    // Where "UserSetting.ini" and the fax files are (the data folder), and where the client's
    // own pictures and sounds lie; each ends in '/'.
    virtual QString ProgramFolder() const = 0;
    virtual QString InstallFolder() const = 0;
    QString IniPath() const { return ProgramFolder() + QStringLiteral("UserSetting.ini"); }

    virtual bool NewFaxPrompt() const = 0;
    virtual bool UnreadFaxPrompt() const = 0;
    virtual int UnreadFaxPromptType() const = 0;
    virtual bool DisableLiveUpdate() const = 0;
    virtual bool PopupNewFaxPrompt() const = 0;
    virtual bool PopupNetworkPrompt() const = 0;

    // What the options dialog's OK copies back.
    struct Values
    {
        bool newFaxPrompt = false;
        bool unreadFaxPrompt = false;
        int unreadFaxPromptType = 0;
        bool disableLiveUpdate = false;
        bool popupNewFaxPrompt = true;
        bool popupNetworkPrompt = true;
    };
    virtual void Apply(const Values &values) = 0;
};
