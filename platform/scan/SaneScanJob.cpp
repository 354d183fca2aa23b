#include "SaneScanJob.h"

#include "SaneImageBuilder.h"

#include "platform/messages/Messages.h"

#include <sane/sane.h>

#include <vector>

CSaneScanJob::CSaneScanJob(void *handle, int dpi, HWND window, UINT message, WPARAM serial)
    : m_handle(handle)
    , m_dpi(dpi)
    , m_window(window)
    , m_message(message)
    , m_serial(serial)
    , m_result(std::make_shared<Result>())
{
    m_bAutoDelete = FALSE;
}

CSaneScanJob::~CSaneScanJob()
{
    StopBeforeDestruction();
}

void CSaneScanJob::WakeThread()
{
    // The one call the interface allows from another thread while a scan runs: sane_read
    // then returns SANE_STATUS_CANCELLED.
    sane_cancel(static_cast<SANE_Handle>(m_handle));
}

BOOL CSaneScanJob::InitInstance()
{
    int status = SANE_STATUS_GOOD;
    QImage image = scan(status);
    {
        std::lock_guard<std::mutex> guard(m_result->lock);
        m_result->image = image;
        m_result->status = image.isNull() && status == SANE_STATUS_GOOD ? SANE_STATUS_INVAL
                                                                        : status;
        m_result->done = true;
    }
    PostMessage(m_window, m_message, m_serial, 0);
    return FALSE;
}

QImage CSaneScanJob::scan(int &status)
{
    auto handle = static_cast<SANE_Handle>(m_handle);
    CSaneImageBuilder builder;
    std::vector<SANE_Byte> buffer(64 * 1024);
    for (;;) {
        if (IsStopping()) {
            status = SANE_STATUS_CANCELLED;
            break;
        }
        SANE_Status st = sane_start(handle);
        if (st != SANE_STATUS_GOOD) {
            status = st;
            break;
        }
        SANE_Parameters params;
        st = sane_get_parameters(handle, &params);
        CSaneImageBuilder::Frame frame;
        frame.format = int(params.format);
        frame.bytesPerLine = params.bytes_per_line;
        frame.pixelsPerLine = params.pixels_per_line;
        frame.lines = params.lines;
        frame.depth = params.depth;
        if (st != SANE_STATUS_GOOD || !builder.BeginFrame(frame)) {
            status = st != SANE_STATUS_GOOD ? st : SANE_STATUS_INVAL;
            break;
        }
        bool frameOk = true;
        for (;;) {
            SANE_Int got = 0;
            st = sane_read(handle, buffer.data(), SANE_Int(buffer.size()), &got);
            if (st == SANE_STATUS_EOF)
                break;
            if (st != SANE_STATUS_GOOD) {
                status = st;
                frameOk = false;
                break;
            }
            if (got > 0 && !builder.Append(buffer.data(), size_t(got))) {
                // The device sends more than the picture can hold: keep what fits.
                frameOk = false;
                break;
            }
        }
        if (!frameOk || params.last_frame)
            break;
    }
    sane_cancel(handle);
    if (status != SANE_STATUS_GOOD)
        return QImage();
    return builder.Image(m_dpi);
}
