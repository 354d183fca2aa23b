#pragma once

#include "platform/base/WinTypes.h"
#include "platform/scan/SourceManager.h"

#include <QImage>
#include <QStringList>

#include <memory>

class CSaneScanJob;

// The source manager of this system over SANE: the sources are the scanners SANE finds, the
// selection dialog is the chooser's, a source is a SANE device. MSG_ENABLEDS starts the scan
// on a worker thread (the source shows no dialog of its own); each time a whole page is in,
// the manager posts kEventMessage to the parent window, and DAT_EVENT turns that message into
// MSG_XFERREADY. Pictures come by native transfer only (ICAP_XFERMECH other than TWSX_NATIVE
// is refused).
//
// A flatbed gives one page per enabling. When the device's current source is a document
// feeder, the scan goes on page after page until the feeder is empty, and the application
// takes each page while the next is scanned: MSG_ENDXFER reports the pages already in, an
// unknown count (0xFFFF) while the feeder may still bring more (the state stays 6 and the next
// page is announced with another MSG_XFERREADY), or 0 once the scan is over. A scan that ends
// while the application waits for a page, or that failed (before its first page or after
// some), asks to be closed (MSG_CLOSEDSREQ); pages already taken stay taken. MSG_RESET drops the pages not taken
// yet and stops the scan, as disabling does.
//
// Capabilities: ICAP_PIXELTYPE (the "mode" option), ICAP_XRESOLUTION and ICAP_YRESOLUTION
// ("x-resolution"/"y-resolution" or "resolution", the nearest value the device offers),
// ICAP_BRIGHTNESS and ICAP_CONTRAST (-1000..1000 spread over the option's range). The document
// source (DAT_DOCUMENTSOURCE) is the "source" option; left alone, the device keeps its own.
//
// SANE allows one initialisation per process: managers share it, the first opening starts it
// and the last closing ends it. The default source (the last one chosen) is process-wide, as
// the selection outlives the manager that made it.
class CSaneSourceManager : public ISourceManager
{
public:
    static constexpr UINT kEventMessage = WM_APP + 0x0B5A;
    // How long closing waits for a scan to stop after its cancel.
    static constexpr DWORD kStopBoundMs = 10000;

    // chooser: the selection dialog; without one the first source is taken.
    explicit CSaneSourceManager(ISourceChooser *chooser);
    // The document sources the scanners offer ("source" option), each name once, in the order
    // the devices list them; empty when no scanner has a choice of sources. Opens and closes
    // every device SANE finds.
    static QStringList DocumentSources();
    ~CSaneSourceManager() override;

    TW_UINT16 Entry(TW_IDENTITY *origin,
                    TW_IDENTITY *dest,
                    TW_UINT32 dg,
                    TW_UINT16 dat,
                    TW_UINT16 msg,
                    TW_MEMREF data) override;

private:
    TW_UINT16 fail(TW_UINT16 condition);
    TW_UINT16 identity(TW_UINT16 msg, TW_IDENTITY *id);
    TW_UINT16 capability(const TW_CAPABILITY *cap);
    TW_UINT16 enable(const TW_USERINTERFACE *ui);
    TW_UINT16 event(TW_EVENT *event);
    TW_UINT16 nativeTransfer(QImage *image);
    TW_UINT16 pendingCount();
    bool isFeeder() const;
    bool setMode(TW_UINT16 pixelType);
    bool setDocumentSource(const QString &name);
    bool setNumber(const char *name, double value, double *taken);
    bool setSpread(const char *name, double value);
    int findOption(const char *name) const;
    bool stopJob();
    void closeSource();

    ISourceChooser *m_chooser;
    bool m_open = false;
    HWND m_parent = 0;
    void *m_handle = nullptr;
    QString m_sourceName;
    int m_dpi = 0;
    TW_UINT16 m_condition = TWCC_SUCCESS;
    std::unique_ptr<CSaneScanJob> m_job;
    WPARAM m_serial = 0;
    bool m_enabled = false;
    // The application knows that the scan is over (it was told no page is pending, or asked to
    // close, or dropped the pending pages): later notices carry nothing.
    bool m_endTold = false;
};
