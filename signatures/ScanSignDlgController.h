#pragma once

#include "ScanSignGeometry.h"
#include "Twain.h"
#include "VessikExport.h"

#include <memory>

class CxImage;

// What the scanning dialog's logic asks of its window.
class IScanSignDlgUi
{
public:
    virtual ~IScanSignDlgUi() = default;
    // The dialog's window: the parent of the scanner's dialogs, where the source posts.
    virtual HWND Window() const = 0;
    // The controls follow the controller's state (ScanEnabled, CropEnabled, WaitShown).
    virtual void UpdateControls() = 0;
    // Posts the end-of-transfer message (WM_USER+701) to the window; its handler calls
    // OnTransferDone.
    virtual void PostTransferDone() = 0;
    virtual void Repaint() = 0;
};

// The signature scanning dialog without its widgets: a scan in grey at 200 dpi, the margin cut
// off, a crop rectangle found around the ink, the picture made two-coloured, then crop and
// quarter turns at the user's wish. The crop rectangle is kept in picture coordinates, so that
// turning and mapping to the frame lose nothing; the frame shows it mapped.
class VESSIK_EXPORT CScanSignDlgController : public CTwain
{
public:
    static constexpr UINT WM_TRANSFER_DONE = 0x0400 + 701;
    static constexpr UINT IDS_CAPTION = 60001;
    static constexpr UINT IDS_NO_PIXEL_TYPE = 60010;
    static constexpr UINT IDS_NO_RESOLUTION = 60011;
    static constexpr UINT IDS_TWAIN_ERROR = 60012;
    static constexpr double kResolution = 200;

    CScanSignDlgController(IScanSignDlgUi &ui, SourceManagerLoader loader);
    ~CScanSignDlgController() override;

    // 6004: choose a source every time, then acquire without the source's own dialog.
    void OnScan();
    // WM_USER+701: the source is closed (the manager stays open for the next scan).
    void OnTransferDone();
    // 6008: crop to the crop rectangle.
    void OnCrop();
    // 6014 / 6015.
    void OnRotateLeft();
    void OnRotateRight();
    // OK: false without a picture (the dialog ends as cancelled); else crops and is true.
    bool OnOK();
    // WM_DESTROY: the source and the manager are closed and unloaded.
    void OnDestroy();

    // Takes a scanned frame: margin, crop rectangle around the ink, two colours.
    void TakePicture(const QImage &dib);

    // The controls: Scan, OK and Cancel; Crop and the turns; "Please wait ...".
    bool ControlsOn() const { return m_bControlsOn; }
    bool ImageControlsOn() const { return m_bControlsOn && HasImage(); }
    bool WaitShown() const { return !m_bControlsOn; }

    bool HasImage() const;
    const CxImage *Image() const { return m_pImage.get(); }
    // The caller takes the picture after OK (null without one).
    std::unique_ptr<CxImage> TakeImage() { return std::move(m_pImage); }
    SignRect CropRect() const { return m_crop; }

    // The picture frame's client size, and the picture and crop rectangle mapped into it.
    void SetFrameSize(QSize size) { m_frame = size; }
    QSize FrameSize() const { return m_frame; }
    SignRect DrawnRect() const;
    SignRect CropFrameRect() const;
    // The crop frame after the user moved it (frame coordinates), kept inside the picture.
    void SetCropFrameRect(const SignRect &frameRect);

protected:
    BOOL NegotiateCapabilities() override;
    void OnNativeImage(const QImage &dib) override;
    void OnError(int code) override;

private:
    void enable(bool on);
    bool ask(UINT id) const;
    QSize imageSize() const;

    IScanSignDlgUi &m_ui;
    std::unique_ptr<CxImage> m_pImage;
    SignRect m_crop;
    QSize m_frame;
    bool m_bControlsOn = true;
};
