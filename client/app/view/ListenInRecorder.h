#pragma once

#include <QString>

// The process-wide listen-in state that the outbox refresh uses to record a fax being sent:
// the listen-in window, the two switches and the TASK_ID being recorded.
class IListenInRecorder
{
public:
    virtual ~IListenInRecorder() = default;
    virtual bool IsWindowOpen() const = 0;
    // A listen-in the user started runs.
    virtual bool IsManual() const = 0;
    // "Listen in Fax Sending" is on.
    virtual bool IsOnSending() const = 0;
    // 0 when nothing is recorded.
    virtual int RecordedTaskId() const = 0;
    // Opens the listen-in window modeless on the server's voice channel, recording into the
    // temporary file, and remembers the TASK_ID.
    virtual void StartRecording(int taskId, const QString &target, const QString &tempFile) = 0;
    // Forgets the TASK_ID and closes the window, which stores the recording under the name.
    virtual void FinishRecording(const QString &fileName) = 0;
};
