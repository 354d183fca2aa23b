#pragma once

#include "platform/messages/WinThread.h"

#include <QImage>

#include <memory>
#include <mutex>

// One scan of an open scanner on a worker thread: starts it, reads every frame into a
// picture and posts `message` (wParam = serial) to the window when it is over, whatever the
// outcome. The scanner handle stays the opener's; while the job runs nothing else may use it
// but the cancel that Stop sends (through WakeThread).
class CSaneScanJob : public CWinThread
{
public:
    // What the job leaves behind; shared, so that a job that outlives its owner's bound
    // still writes into memory that exists.
    struct Result
    {
        std::mutex lock;
        bool done = false;
        QImage image;
        int status = 0; // the scanner interface's status of the failure, 0 on success
    };

    CSaneScanJob(void *handle, int dpi, HWND window, UINT message, WPARAM serial);
    ~CSaneScanJob() override;

    std::shared_ptr<Result> GetResult() const { return m_result; }

protected:
    BOOL InitInstance() override;
    void WakeThread() override;

private:
    QImage scan(int &status);

    void *m_handle;
    int m_dpi;
    HWND m_window;
    UINT m_message;
    WPARAM m_serial;
    std::shared_ptr<Result> m_result;
};
