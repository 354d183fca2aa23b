#include "SaneScanJob.h"

#include "SaneImageBuilder.h"

#include "platform/messages/Messages.h"

#include <sane/sane.h>

CSaneScanJob::CSaneScanJob(
    void *handle, int dpi, bool feeder, HWND window, UINT message, WPARAM serial)
    : m_handle(handle)
    , m_dpi(dpi)
    , m_feeder(feeder)
    , m_window(window)
    , m_message(message)
    , m_serial(serial)
    , m_result(std::make_shared<Result>())
    , m_buffer(64 * 1024)
{
    m_bAutoDelete = FALSE;
}

CSaneScanJob::~CSaneScanJob()
{
    StopBeforeDestruction();
}

bool CSaneScanJob::IsFeederSource(QStringView source)
{
    return source.contains(u"ADF", Qt::CaseInsensitive)
           || source.contains(u"feeder", Qt::CaseInsensitive);
}

void CSaneScanJob::WakeThread()
{
    // The one call the interface allows from another thread while a scan runs: sane_read
    // then returns SANE_STATUS_CANCELLED.
    std::lock_guard<std::mutex> guard(m_cancelLock);
    if (m_reading)
        sane_cancel(static_cast<SANE_Handle>(m_handle));
}

int CSaneScanJob::read(int &got)
{
    {
        std::lock_guard<std::mutex> guard(m_cancelLock);
        if (IsStopping())
            return SANE_STATUS_CANCELLED;
        m_reading = true;
    }
    SANE_Int length = 0;
    const SANE_Status st = sane_read(static_cast<SANE_Handle>(m_handle),
                                     m_buffer.data(),
                                     SANE_Int(m_buffer.size()),
                                     &length);
    got = length;
    std::lock_guard<std::mutex> guard(m_cancelLock);
    m_reading = false;
    return st;
}

void CSaneScanJob::notify()
{
    PostMessage(m_window, m_message, m_serial, 0);
}

BOOL CSaneScanJob::InitInstance()
{
    int status = SANE_STATUS_GOOD;
    // The page that ends the scan goes out with its end, after the device was let go.
    QImage last;
    for (int page = 0;; ++page) {
        CSaneImageBuilder builder;
        bool began = false;
        bool whole = true;
        status = scanPage(builder, began, whole);
        // A feeder that has no sheet left after the first is the batch's normal end; some
        // devices tell it only when the page is read.
        if (status == SANE_STATUS_NO_DOCS && page > 0 && !began) {
            status = SANE_STATUS_GOOD;
            break;
        }
        if (status != SANE_STATUS_GOOD)
            break;
        QImage image = builder.Image(m_dpi);
        if (image.isNull()) {
            status = SANE_STATUS_INVAL;
            break;
        }
        // A page the device overfilled was not read to its end: the batch cannot go on.
        if (!m_feeder || !whole) {
            last = image;
            break;
        }
        {
            std::lock_guard<std::mutex> guard(m_result->lock);
            m_result->pages.push_back(image);
            ++m_result->pagesScanned;
        }
        notify();
    }
    sane_cancel(static_cast<SANE_Handle>(m_handle));
    {
        std::lock_guard<std::mutex> guard(m_result->lock);
        if (!last.isNull()) {
            m_result->pages.push_back(last);
            ++m_result->pagesScanned;
        }
        m_result->status = status;
        m_result->done = true;
    }
    notify();
    return FALSE;
}

// One page, frame after frame (three-pass scanners send three). began: some of the page came;
// whole: every byte the device sent fitted (else what fits is kept).
int CSaneScanJob::scanPage(CSaneImageBuilder &builder, bool &began, bool &whole)
{
    auto handle = static_cast<SANE_Handle>(m_handle);
    for (;;) {
        if (IsStopping())
            return SANE_STATUS_CANCELLED;
        SANE_Status st = sane_start(handle);
        if (st != SANE_STATUS_GOOD)
            return st;
        SANE_Parameters params{};
        st = sane_get_parameters(handle, &params);
        if (st != SANE_STATUS_GOOD)
            return st;
        CSaneImageBuilder::Frame frame;
        frame.format = int(params.format);
        frame.bytesPerLine = params.bytes_per_line;
        frame.pixelsPerLine = params.pixels_per_line;
        frame.lines = params.lines;
        frame.depth = params.depth;
        if (!builder.BeginFrame(frame))
            return SANE_STATUS_INVAL;
        for (;;) {
            int got = 0;
            const int status = read(got);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD)
                return status;
            if (got <= 0)
                continue;
            began = true;
            if (!builder.Append(m_buffer.data(), size_t(got))) {
                // The device sends more than the picture can hold: keep what fits.
                whole = false;
                return SANE_STATUS_GOOD;
            }
        }
        if (params.last_frame)
            return SANE_STATUS_GOOD;
    }
}
