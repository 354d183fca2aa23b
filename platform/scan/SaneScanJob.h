#pragma once

#include "platform/messages/WinThread.h"

#include <QImage>
#include <QStringView>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class CSaneImageBuilder;

// One scan of an open scanner on a worker thread. From a flatbed it reads one page; from a
// document feeder it reads page after page, starting the next as soon as one has ended (with
// no cancel between them: a cancel ends the feeder's batch), until the feeder is empty. Each
// whole page is queued in the result at once and noticed to the window by posting `message`
// (wParam = serial); the end of the scan, whatever its outcome, is noticed too. The scanner
// handle stays the opener's; while the job runs nothing else may use it but the cancel that
// Stop sends (through WakeThread). That cancel reaches the device only while a read waits:
// SANE lets another thread cancel at any time, but a backend may not bear a cancel that meets
// its sane_start (SANE's test backend then loses its reader thread); the job itself looks at
// the stop flag before every start and every read.
class CSaneScanJob : public CWinThread
{
public:
    // What the job leaves behind; shared, so that a job that outlives its owner's bound
    // still writes into memory that exists.
    struct Result
    {
        std::mutex lock;
        std::deque<QImage> pages; // whole pages not yet taken, in the order they came
        int pagesScanned = 0;     // every whole page, taken or not
        bool done = false;
        // The scanner interface's status of the failure that ended the scan, 0 when it ended
        // well (a feeder that is empty after its first page ended well).
        int status = 0;
    };

    CSaneScanJob(void *handle, int dpi, bool feeder, HWND window, UINT message, WPARAM serial);
    ~CSaneScanJob() override;

    std::shared_ptr<Result> GetResult() const { return m_result; }

    // Whether a scan source of that name (the scanner's "source" option) feeds sheets: it names
    // an ADF or a feeder ("ADF Duplex", "Automatic Document Feeder"), in any case.
    static bool IsFeederSource(QStringView source);

protected:
    BOOL InitInstance() override;
    void WakeThread() override;

private:
    int scanPage(CSaneImageBuilder &builder, bool &began, bool &whole);
    int read(int &got);
    void notify();

    void *m_handle;
    int m_dpi;
    bool m_feeder;
    HWND m_window;
    UINT m_message;
    WPARAM m_serial;
    std::shared_ptr<Result> m_result;
    std::vector<unsigned char> m_buffer;
    std::mutex m_cancelLock;
    bool m_reading = false; // guarded by m_cancelLock
};
