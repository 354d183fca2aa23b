/*
 * Keeps a page as an ordered list of owned objects whose head, when it is an image, supplies size
 * and resolution. Loading appends an object once its picture is in; drawing walks the list
 * forwards and hit testing backwards. Saving, splitting and printing go through Flatten first,
 * which replaces image and annotations by a single black and white image. Object pointers obtained
 * before such a merge are dangling after it.
 */
#include "viewer/core/FaxPage.h"

#include "viewer/core/ImageObject.h"

#include "common/LogFile.h"
#include "platform/image/xImage.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

uint32_t Pid()
{
    return uint32_t(QCoreApplication::applicationPid());
}

// A quarter turn exchanges the axes, so 98 x 204 dpi has to become 204 x 98. The old x value is
// held because the first setter overwrites it.
void SwapDpi(CxImage &image)
{
    const int x = image.GetXDPI();
    image.SetXDPI(image.GetYDPI());
    image.SetYDPI(x);
}

} // namespace

CFaxPage::CFaxPage(IPageHost *host)
    : m_pHost(host)
{}

CFaxPage::CFaxPage(IPageHost *host, std::unique_ptr<CxImage> image)
    : m_pHost(host)
{
    auto object = std::make_unique<CImageObject>(host, this);
    object->SetImage(std::move(image));
    m_objects.push_back(std::move(object));
}

CFaxPage::~CFaxPage() = default;

int CFaxPage::AddImg(
    const QString &path, int frame, DWORD format, QString *error, CFileQuestions *asked)
{
    WriteLog(nullptr, u"[0x%08X] AddImg +++\r\n", Pid());
    auto object = std::make_unique<CImageObject>(m_pHost, this);
    // The answers belong to the caller and are lent for the load alone. The pointer is taken back
    // before the object is kept, since the object may outlive them.
    object->AskOncePerFile(asked);
    const BOOL loaded = object->Load(path, frame, format, error);
    object->AskOncePerFile(nullptr);
    if (!loaded) {
        WriteLog(nullptr, u"[0x%08X] AddImg ---2\r\n", Pid());
        return 0;
    }
    // 0 is the answer for a refused picture, so a loaded one that reports no frames still counts
    // as 1.
    const int frames = std::max(1, object->GetNumFrames());
    m_objects.push_back(std::move(object));
    WriteLog(nullptr, u"[0x%08X] AddImg ---\r\n", Pid());
    return frames;
}

int CFaxPage::AddImg(
    const BYTE *buffer, DWORD length, int frame, DWORD format, QString *error, CFileQuestions *asked)
{
    WriteLog(nullptr, u"[0x%08X] AddImg +++\r\n", Pid());
    auto object = std::make_unique<CImageObject>(m_pHost, this);
    object->AskOncePerFile(asked);
    const BOOL loaded = object->Load(buffer, length, frame, format, error);
    object->AskOncePerFile(nullptr);
    if (!loaded) {
        WriteLog(nullptr, u"[0x%08X] AddImg ---2\r\n", Pid());
        return 0;
    }
    const int frames = std::max(1, object->GetNumFrames());
    m_objects.push_back(std::move(object));
    WriteLog(nullptr, u"[0x%08X] AddImg ---\r\n", Pid());
    return frames;
}

int CFaxPage::AddImg(const QImage &scanned)
{
    auto object = std::make_unique<CImageObject>(m_pHost, this);
    if (!object->Load(scanned))
        return 0;
    m_objects.push_back(std::move(object));
    return 1;
}

void CFaxPage::AddObject(std::unique_ptr<CDrawObject> object)
{
    if (!object)
        return;
    // PageScale reads the resolution through this pointer, so an object coming from another page
    // must be pointed here before it is drawn.
    object->SetPage(this);
    m_objects.push_back(std::move(object));
}

// The argument is compared by address and not dereferenced, so a pointer that is not in the list
// gives null.
std::unique_ptr<CDrawObject> CFaxPage::RemoveObject(CDrawObject *object)
{
    const auto it = std::find_if(m_objects.begin(), m_objects.end(), [object](const auto &o) {
        return o.get() == object;
    });
    if (it == m_objects.end())
        return nullptr;
    std::unique_ptr<CDrawObject> taken = std::move(*it);
    m_objects.erase(it);
    return taken;
}

CDrawObject *CFaxPage::GetAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_objects[size_t(index)].get() : nullptr;
}

CImageObject *CFaxPage::GetImageObject() const
{
    // The type is checked before the cast because an annotation added to an empty page becomes the
    // head.
    if (m_objects.empty() || m_objects.front()->GetType() != CDrawObject::TYPE_IMAGE)
        return nullptr;
    return static_cast<CImageObject *>(m_objects.front().get());
}

CDrawObject *CFaxPage::HitTest(int x, int y) const
{
    // Later objects are painted over earlier ones, so the search runs from the back to find the
    // one on top.
    for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it)
        if (CDrawObject *hit = (*it)->HitTest(x, y))
            return hit;
    return nullptr;
}

BOOL CFaxPage::RotateRight()
{
    if (m_objects.empty())
        return FALSE;
    for (const auto &object : m_objects)
        object->RotateRight();
    m_nTurns = (m_nTurns + 1) % 4;
    return TRUE;
}

BOOL CFaxPage::RotateLeft()
{
    if (m_objects.empty())
        return FALSE;
    for (const auto &object : m_objects)
        object->RotateLeft();
    // Three turns to the right equal one to the left, and adding 3 keeps the count from going
    // negative: 0 becomes 3, 1 becomes 0.
    m_nTurns = (m_nTurns + 3) % 4;
    return TRUE;
}

void CFaxPage::TurnUpright(CxImage &image) const
{
    // A page 1728 wide is upright already, even when it is 1728 high as well.
    if (image.GetWidth() == kFaxWidth || image.GetHeight() != kFaxWidth)
        return;
    // One turn to the right is undone by a turn to the left. A count of 3 (one turn left) is
    // undone by a turn to the right, which also serves a page that arrived on its side.
    if (m_nTurns == 1)
        image.RotateLeft();
    else
        image.RotateRight();
    SwapDpi(image);
}

void CFaxPage::Draw(
    QPainter *painter, double zoom, int xOrigin, int yOrigin, int width, int height) const
{
    for (const auto &object : m_objects)
        object->Draw(painter, zoom, xOrigin, yOrigin, width, height);
}

// Without an image at the head this and the three getters below give 0, for which StandardScale
// answers 1, 1 and PrintFitRect an empty rectangle.
int CFaxPage::GetWidth() const
{
    const CImageObject *image = GetImageObject();
    return image ? image->GetWidth() : 0;
}

int CFaxPage::GetHeight() const
{
    const CImageObject *image = GetImageObject();
    return image ? image->GetHeight() : 0;
}

int CFaxPage::GetXDPI() const
{
    const CImageObject *image = GetImageObject();
    return image ? image->GetXDPI() : 0;
}

int CFaxPage::GetYDPI() const
{
    const CImageObject *image = GetImageObject();
    return image ? image->GetYDPI() : 0;
}

int CFaxPage::GetFaxResolution() const
{
    // The resolution must be exactly 98 here, whereas StandardScale accepts 1 to 98.
    if ((GetWidth() == kFaxWidth && GetYDPI() == kStandardDpi)
        || (GetHeight() == kFaxWidth && GetXDPI() == kStandardDpi))
        return RES_STANDARD;
    return RES_FINE;
}

BOOL CFaxPage::Flatten()
{
    CImageObject *head = GetImageObject();
    if (!head || !head->GetImage() || !head->GetImage()->IsValid())
        return FALSE;
    // A lone image is left as it is, so repeated calls cost nothing.
    if (m_objects.size() < 2)
        return TRUE;
    const int w = GetWidth();
    const int h = GetHeight();
    int sx = 1;
    int sy = 1;
    // A page of 1728 x 1100 at 98 dpi vertically gives sy = 2: it is drawn on a canvas of 1728 x
    // 2200 and shrunk back to 1728 x 1100.
    CDrawObject::StandardScale(w, h, GetXDPI(), GetYDPI(), &sx, &sy);
    // The objects draw themselves as the view shows the page, with square pixels; a standard
    // page is drawn at double height (or width) and brought back to its own rows after, so
    // that an annotation keeps its place and its size on paper.
    QImage canvas(w * sx, h * sy, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is read.
        QPainter painter(&canvas);
        Draw(&painter, 1.0, 0, 0, canvas.width(), canvas.height());
    }
    auto flat = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
    // The failures return before the object list is touched, so the page then keeps its
    // annotations.
    if (!flat->CreateFromHANDLE(canvas))
        return FALSE;
    // Grey once, on the way back to the page's own rows: the page is reduced to black and
    // white below.
    if ((sx != 1 || sy != 1) && !flat->ShrinkGrey(w, h))
        return FALSE;
    // The resolutions must be read before the list is cleared: the getters ask the head image and
    // would give 0 afterwards.
    flat->SetXDPI(GetXDPI());
    flat->SetYDPI(GetYDPI());
    flat->Threshold(128);
    m_objects.clear();
    auto object = std::make_unique<CImageObject>(m_pHost, this);
    object->SetImage(std::move(flat));
    m_objects.push_back(std::move(object));
    return TRUE;
}

BOOL CFaxPage::SaveAs(QIODevice &out, DWORD format)
{
    if (!Flatten())
        return FALSE;
    CxImage picture;
    // The doubling and the greying are done on a copy, so the page keeps its own rows and
    // resolution.
    picture.Copy(*GetImageObject()->GetImage());
    // 1728 x 1100 at 98 dpi becomes 1728 x 2200 at 196: twice the rows at twice the resolution,
    // hence the same height on paper.
    if (picture.GetWidth() == kFaxWidth && picture.GetYDPI() == kStandardDpi) {
        picture.Resample(picture.GetWidth(), picture.GetHeight() * 2, 1);
        picture.SetYDPI(kFineDpi);
    } else if (picture.GetHeight() == kFaxWidth && picture.GetXDPI() == kStandardDpi) {
        picture.Resample(picture.GetWidth() * 2, picture.GetHeight(), 1);
        picture.SetXDPI(kFineDpi);
    }
    if (format == CXIMAGE_FORMAT_JPG) {
        picture.GrayScale();
        picture.SetJpegQuality(10);
    }
    return picture.Encode(out, format);
}

std::unique_ptr<CFaxPage> CFaxPage::Split(int y)
{
    // Flattening comes before the cut so that an annotation lying across row y is divided with the
    // image.
    if (!Flatten() || y <= 0 || y >= GetHeight())
        return nullptr;
    CxImage *image = GetImageObject()->GetImage();
    auto lower = std::make_unique<CxImage>();
    // The lower part is copied before the original is cropped, which discards those rows. With
    // 2200 rows and y = 1000 the new page gets 1200 rows and this one keeps 1000.
    lower->Copy(*image);
    if (!lower->Crop(QRect(0, y, image->GetWidth(), image->GetHeight() - y)))
        return nullptr;
    image->Crop(QRect(0, 0, image->GetWidth(), y));
    auto page = std::make_unique<CFaxPage>(m_pHost, std::move(lower));
    // The lower part was turned with the page: saving turns it back the same way.
    page->m_nTurns = m_nTurns;
    return page;
}

QRect CFaxPage::PrintFitRect(int width,
                             int height,
                             int xdpi,
                             int ydpi,
                             int deviceXDpi,
                             int deviceYDpi,
                             const QSize &printable)
{
    if (xdpi <= 0 || ydpi <= 0 || width <= 0 || height <= 0)
        return QRect();
    // Pixels over dpi are inches, and inches times device dpi are device dots: 1728 pixels at 204
    // dpi on a 600 dpi device make 5082 dots, or 4960 after the scale. Each axis uses its own
    // resolution, so a standard page needs no doubling.
    const double w = double(width) / xdpi * deviceXDpi * kPrintFitScale;
    const double h = double(height) / ydpi * deviceYDpi * kPrintFitScale;
    double fit = 1.0;
    // One factor for both axes keeps the proportions, and the cap of 1.0 means a page is shrunk
    // but not enlarged.
    if (printable.width() > 0 && printable.height() > 0)
        fit = std::min({1.0, printable.width() / w, printable.height() / h});
    const int fitW = std::max(1, int(std::lround(w * fit)));
    const int fitH = std::max(1, int(std::lround(h * fit)));
    // With 5100 printable dots and a width of 4960 the page starts at 70.
    return QRect((printable.width() - fitW) / 2, 0, fitW, fitH);
}

void CFaxPage::PrintFit(QPainter *painter)
{
    if (!painter || !Flatten())
        return;
    // The turn and the transparent colour are applied to a copy, so the page itself stays as the
    // user turned it.
    CxImage copy;
    copy.Copy(*GetImageObject()->GetImage());
    TurnUpright(copy);
    // White pixels are not painted, so what the painter already holds there shows through.
    copy.SetTransColor(qRgb(255, 255, 255));
    const QPaintDevice *device = painter->device();
    copy.Draw2(painter,
               PrintFitRect(copy.GetWidth(),
                            copy.GetHeight(),
                            copy.GetXDPI(),
                            copy.GetYDPI(),
                            device->logicalDpiX(),
                            device->logicalDpiY(),
                            QSize(device->width(), device->height())));
}
