#pragma once

#include <QString>

// Plays sound files for the notices (the new-fax toast, the unread reminder, the options
// dialog's Play buttons). One sound at a time: a new one cuts off the one playing unless the
// caller asks not to interrupt it.
class ISoundPlayer
{
public:
    virtual ~ISoundPlayer() = default;
    // Starts the file and returns at once. noStop: when a sound is still playing, it goes on
    // and this one is not played (false). False too when the file cannot be read or played.
    virtual bool PlayFile(const QString &path, bool noStop) = 0;
    virtual bool IsPlaying() const = 0;
    virtual void Stop() = 0;
};
