/*
 * Runs a scan and edits the resulting picture together with its crop rectangle. OnScan switches
 * the controls off and starts the acquisition; OnNativeImage hands the frame to TakePicture and
 * posts a message, whose handler calls OnTransferDone to close the source and bring the controls
 * back. m_crop is in pixels of the current m_pImage, so whatever crops, turns or replaces the
 * picture must update both. OnOK applies the crop, after which TakeImage hands the picture over.
 */
#include "ScanSignDlgController.h"

#include "VessikModule.h"

#include "platform/image/xImage.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>

CScanSignDlgController::CScanSignDlgController(IScanSignDlgUi &ui, SourceManagerLoader loader)
    : CTwain(std::move(loader))
    , m_ui(ui)
{}

CScanSignDlgController::~CScanSignDlgController()
{
    DropToState(1);
}

bool CScanSignDlgController::HasImage() const
{
    return m_pImage && m_pImage->IsValid();
}

// Without a picture this is a default QSize, which is -1 x -1 and not 0 x 0.
QSize CScanSignDlgController::imageSize() const
{
    return HasImage() ? QSize(m_pImage->GetWidth(), m_pImage->GetHeight()) : QSize();
}

void CScanSignDlgController::enable(bool on)
{
    // Set before the call, because the window reads this state back while updating its controls.
    m_bControlsOn = on;
    m_ui.UpdateControls();
}

bool CScanSignDlgController::ask(UINT id) const
{
    return MessageBox(m_ui.Window(),
                      LoadVessikString(id),
                      LoadVessikString(IDS_CAPTION),
                      MB_YESNO | MB_ICONINFORMATION)
           == IDYES;
}

void CScanSignDlgController::OnScan()
{
    enable(false);
    SetShowInterface(FALSE);
    if (!SelectSource(m_ui.Window())) {
        enable(true);
        return;
    }
    // A failure is reported through OnError, which switches the controls on again.
    BeginAcquire(m_ui.Window());
}

// The user is asked only when a setting is refused, and a yes goes on without it. A no to the
// first question ends here, before the resolution is tried.
BOOL CScanSignDlgController::NegotiateCapabilities()
{
    if (!SetPixelType(TWPT_GRAY) && !ask(IDS_NO_PIXEL_TYPE))
        return FALSE;
    if (!SetResolution(kResolution) && !ask(IDS_NO_RESOLUTION))
        return FALSE;
    return TRUE;
}

void CScanSignDlgController::OnError(int code)
{
    Q_UNUSED(code);
    MessageBox(m_ui.Window(),
               LoadVessikString(IDS_TWAIN_ERROR),
               LoadVessikString(IDS_CAPTION),
               MB_OK | MB_ICONINFORMATION);
    enable(true);
}

// A null frame leaves the previous picture and crop rectangle in place. Posting, instead of
// calling OnTransferDone directly, keeps the closing of the source out of this callback.
void CScanSignDlgController::OnNativeImage(const QImage &dib)
{
    if (!dib.isNull())
        TakePicture(dib);
    // Also without a picture: the end of the transfer brings the controls back.
    m_ui.PostTransferDone();
}

void CScanSignDlgController::OnTransferDone()
{
    CloseSource();
    // In TWAIN's numbering, state 2 is a manager loaded but not open, so it is unloaded; an open
    // one is state 3 and stays.
    if (GetState() == 2)
        UnloadSourceManager();
    enable(true);
}

// Works on a local image and replaces m_pImage at the end. When the frame cannot be converted, the
// old picture goes as well, and m_crop with it.
void CScanSignDlgController::TakePicture(const QImage &dib)
{
    auto image = std::make_unique<CxImage>();
    if (!image->CreateFromHANDLE(dib)) {
        m_pImage.reset();
        m_crop = SignRect();
        m_ui.Repaint();
        return;
    }
    const int w = image->GetWidth();
    const int h = image->GetHeight();
    const SignRect margin = CScanSignGeometry::MarginRect(w, h);
    image->Crop(margin.ToQRect());

    // The ink is found on a brightened, dithered copy; the picture itself is made two-coloured
    // at its own mean level.
    CxImage copy;
    // Copied after the margin is cut, so the trim rectangle is already in the coordinates of the
    // picture that is kept.
    copy.Copy(*image);
    copy.Light(30, 0);
    copy.Dither(0);
    QRect trim;
    copy.GetTrimRect(trim);
    m_crop = CScanSignGeometry::WidenTrim(SignRect::FromQRect(trim),
                                          image->GetWidth(),
                                          image->GetHeight());

    image->Light(40, 0);
    const float mean = image->Mean();
    const int level = mean > 0 ? int(mean) : 0;
    // The mean is taken after brightening and truncated: 200.7 gives level 200, while 0 is raised
    // to 1 and 255 lowered to 254.
    image->Threshold(BYTE(std::clamp(level, 1, 254)));
    m_pImage = std::move(image);
    m_ui.Repaint();
}

void CScanSignDlgController::OnCrop()
{
    if (!HasImage())
        return;
    // An empty rectangle would crop the whole picture away: it is left as it is.
    if (!m_crop.IsEmpty())
        m_pImage->Crop(m_crop.ToQRect());
    // Uses the size after cropping, so a second call, such as the one from OnOK, keeps the whole
    // picture.
    m_crop = {0, 0, m_pImage->GetWidth(), m_pImage->GetHeight()};
    m_ui.Repaint();
}

void CScanSignDlgController::OnRotateLeft()
{
    if (!HasImage())
        return;
    // The rectangle is turned first, because the mapping needs the width and height from before
    // the turn, which then swaps them.
    m_crop = CScanSignGeometry::RotateLeft(m_crop, m_pImage->GetWidth(), m_pImage->GetHeight());
    m_pImage->RotateLeft();
    m_ui.Repaint();
}

void CScanSignDlgController::OnRotateRight()
{
    if (!HasImage())
        return;
    m_crop = CScanSignGeometry::RotateRight(m_crop, m_pImage->GetWidth(), m_pImage->GetHeight());
    m_pImage->RotateRight();
    m_ui.Repaint();
}

bool CScanSignDlgController::OnOK()
{
    if (!HasImage())
        return false;
    OnCrop();
    return true;
}

void CScanSignDlgController::OnDestroy()
{
    DropToState(1, m_ui.Window());
}

SignRect CScanSignDlgController::DrawnRect() const
{
    return CScanSignGeometry::DrawnRect(m_frame, imageSize());
}

SignRect CScanSignDlgController::CropFrameRect() const
{
    if (!HasImage())
        return {};
    return CScanSignGeometry::ImageToFrame(m_crop, m_frame, imageSize());
}

void CScanSignDlgController::SetCropFrameRect(const SignRect &frameRect)
{
    if (!HasImage())
        return;
    const QSize size = imageSize();
    SignRect r = CScanSignGeometry::FrameToImage(frameRect, m_frame, size);
    // The frame is coarser than the picture: an edge the user left where it was keeps its
    // exact place instead of the truncated one.
    const SignRect shown = CropFrameRect();
    // Each edge is compared separately, so dragging one side leaves the other three exact.
    if (frameRect.left == shown.left)
        r.left = m_crop.left;
    if (frameRect.top == shown.top)
        r.top = m_crop.top;
    if (frameRect.right == shown.right)
        r.right = m_crop.right;
    if (frameRect.bottom == shown.bottom)
        r.bottom = m_crop.bottom;
    r = {std::clamp(r.left, 0, size.width()),
         std::clamp(r.top, 0, size.height()),
         std::clamp(r.right, 0, size.width()),
         std::clamp(r.bottom, 0, size.height())};
    // Clamping can collapse a rectangle lying wholly outside the picture: 1200..1300 in a width of
    // 1000 becomes 1000..1000. The previous crop then stays.
    if (!r.IsEmpty())
        m_crop = r;
}
