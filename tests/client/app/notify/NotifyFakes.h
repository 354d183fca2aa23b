/*
 * Stands in for the options store and the sound player: a test sets the option values or the
 * playing flag, hands the objects to the code under test, and reads back what that code asked for.
 * No disk or audio device is touched, and sounds are kept in the order of the calls.
 */
#pragma once

#include "client/app/notify/NotifierController.h"
#include "client/app/notify/NotifyOptions.h"
#include "client/app/notify/Tray.h"
#include "platform/audio/SoundPlayer.h"

#include <QStringList>

#include <vector>

// The application's options, held here.
struct FakeOptions : INotifyOptions
{
    QString folder;
    QString installFolder;
    Values v;
    QString ProgramFolder() const override { return folder; }
    QString InstallFolder() const override { return installFolder; }
    bool NewFaxPrompt() const override { return v.newFaxPrompt; }
    bool UnreadFaxPrompt() const override { return v.unreadFaxPrompt; }
    int UnreadFaxPromptType() const override { return v.unreadFaxPromptType; }
    bool DisableLiveUpdate() const override { return v.disableLiveUpdate; }
    bool PopupNewFaxPrompt() const override { return v.popupNewFaxPrompt; }
    bool PopupNetworkPrompt() const override { return v.popupNetworkPrompt; }
    void Apply(const Values &values) override { v = values; }
};

// Records what was played; "playing" is set by the test.
struct FakeSound : ISoundPlayer
{
    QStringList played;
    // Runs parallel to played: entry i is the flag that came with path i.
    std::vector<bool> noStop;
    bool playing = false;
    bool PlayFile(const QString &path, bool ns) override
    {
        played << path;
        noStop.push_back(ns);
        // Reports success but leaves playing as it was, so a test that needs a sound under way
        // sets it itself.
        return true;
    }
    bool IsPlaying() const override { return playing; }
    void Stop() override { playing = false; }
};
