/*
 * Holds the pages of a fax in order, fills them from files, writes them as one TIFF and puts
 * stamps on them. Loading a file makes its first page at once and may leave the other frames in a
 * pending record, which LoadPending works off later. Loading another file, appending a page and
 * saving finish that record first, so pages keep their order. A conversion can re-enter the list,
 * so the code compares the generation after it, and in LoadPending the record's serial too, before
 * relying on earlier state.
 */
#include "viewer/core/FaxPageList.h"

#include "viewer/core/DrawObject.h"
#include "viewer/core/FaxPage.h"
#include "viewer/core/ImageObject.h"
#include "viewer/core/PageHost.h"

#include "common/FileCipher.h"
#include "common/LogFile.h"
#include "platform/image/ImageLimits.h"
#include "platform/image/xImage.h"
#include "platform/text/WFormat.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace {

uint32_t Pid()
{
    return uint32_t(QCoreApplication::applicationPid());
}

// The order matters: StampImage turns index 0-3 of its distance table into an edge by adding 1.
enum Edge { EdgeNone, EdgeTop, EdgeBottom, EdgeLeft, EdgeRight };

} // namespace

CFaxPageList::CFaxPageList(IPageHost *host)
    : m_pHost(host)
{}

CFaxPageList::~CFaxPageList() = default;

CFaxPage *CFaxPageList::GetPage(int index) const
{
    // The null for an index out of range also serves RemoveAt and SwapPages as their range check.
    return index >= 0 && index < GetCount() ? m_pages[size_t(index)].get() : nullptr;
}

int CFaxPageList::IndexOf(const CFaxPage *page) const
{
    // Addresses are compared without looking into the page, so SplitPage can be given a page that
    // has left the list and answers FALSE.
    for (int i = 0; i < GetCount(); ++i)
        if (m_pages[size_t(i)].get() == page)
            return i;
    return -1;
}

void CFaxPageList::RemoveAt(int index)
{
    if (GetPage(index))
        m_pages.erase(m_pages.begin() + index);
}

void CFaxPageList::SwapPages(int i, int j)
{
    // The owners change places and the pages stay where they are in memory, so pointers to them
    // remain valid.
    if (GetPage(i) && GetPage(j))
        std::swap(m_pages[size_t(i)], m_pages[size_t(j)]);
}

BOOL CFaxPageList::SplitPage(CFaxPage *page, int y)
{
    const int index = IndexOf(page);
    if (index < 0)
        return FALSE;
    // A refused split gives null and leaves the number of pages as it was; otherwise the lower
    // part goes directly after the upper.
    std::unique_ptr<CFaxPage> lower = page->Split(y);
    if (!lower)
        return FALSE;
    m_pages.insert(m_pages.begin() + index + 1, std::move(lower));
    return TRUE;
}

bool CFaxPageList::ReadFaxFile(const QString &path, QByteArray *plain)
{
    QString user;
    // The key for a file outside the shared box is derived from the user, so without a login
    // nothing is read.
    if (!m_pHost || !m_pHost->LoggedInUser(&user)) {
        MessageBox(0, LoadString(IDS_NEED_LOGIN), LoadString(IDS_MESSAGE_CAPTION), MB_OK);
        return false;
    }
    QFile file(path);
    // The size is checked before the file is read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImageFileBytes)
        return false;
    *plain = file.readAll();
    const QString key = IsSharedBoxPath(path) ? SharedBoxCipherKey() : GetFileCipherKey(user);
    DWORD length = DWORD(plain->size());
    CFileCipher cipher;
    // Decryption works in place on the bytes just read. An empty file, or a read that gave
    // nothing, is refused before it.
    return !plain->isEmpty()
           && cipher.Decrypt(reinterpret_cast<unsigned char *>(plain->data()), &length, key);
}

// Gives the size of the file in bytes once its first page is in the list, and 0 when nothing was
// added.
qint64 CFaxPageList::LoadImgFile(const QString &path, int firstPages)
{
    // Frames still waiting from an earlier file are made first; otherwise they would end up behind
    // the pages of this one.
    LoadPending();
    const QString extension = QFileInfo(path).suffix().toLower();
    if (path.isEmpty() || extension.isEmpty())
        return 0;
    WriteLog(nullptr, u"[0x%08X] LoadImgFile +++\r\n", Pid());
    const DWORD format = ImageFormatFromExtension(extension);
    const qint64 size = QFileInfo(path).size();
    QByteArray plain;
    const bool encrypted = extension == u"fax";
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable()) {
        // One box, naming the file.
        MessageBox(0,
                   QDir::toNativeSeparators(path) + QStringLiteral("\n\n")
                       + LoadString(IDS_FILE_UNREADABLE),
                   LoadString(IDS_MESSAGE_CAPTION),
                   MB_OK | MB_ICONWARNING);
        WriteLog(nullptr, u"[0x%08X] LoadImgFile ---\r\n", Pid());
        return 0;
    }
    if (encrypted && !ReadFaxFile(path, &plain)) {
        WriteLog(nullptr, u"[0x%08X] LoadImgFile ---\r\n", Pid());
        return 0;
    }
    // Printed content is converted whole while its notice counts the pages.
    const bool printed = m_pHost && m_pHost->IsPrintedContent();
    // The conversion may ask the user, and messages handled meanwhile may add pages (a merge of
    // printed content) or empty the list (another document opened): the page goes where it was
    // to go, after whatever came before it.
    const int slot = GetCount();
    const quint64 generation = m_generation;
    // One conversion and one rotation question for the file: the first answer serves every
    // frame.
    auto asked = std::make_shared<CFileQuestions>();
    // The page is built outside the list, so a refused picture leaves no empty page behind.
    auto first = std::make_unique<CFaxPage>(m_pHost);
    QString reason; // the image layer's
    const int frames = encrypted ? first->AddImg(reinterpret_cast<const BYTE *>(plain.constData()),
                                                 DWORD(plain.size()),
                                                 0,
                                                 format,
                                                 &reason,
                                                 asked.get())
                                 : first->AddImg(path, 0, format, &reason, asked.get());
    // RemoveAll raised the number during the conversion: this page belonged to the old list and is
    // dropped without a message.
    if (generation != m_generation) {
        WriteLog(nullptr, u"[0x%08X] LoadImgFile ---\r\n", Pid());
        return 0;
    }
    if (printed)
        m_pHost->UpdateBalloon(wformat(LoadString(IDS_CONVERTING_PAGE), 1, std::max(1, frames)));
    if (frames <= 0) {
        // Said once for the file, with its name and the reason.
        MessageBox(0,
                   QDir::toNativeSeparators(path) + QStringLiteral("\n\n")
                       + LoadString(IDS_DATA_ERROR)
                       + (reason.isEmpty() ? QString() : QStringLiteral("\n(%1)").arg(reason)),
                   LoadString(IDS_MESSAGE_CAPTION),
                   MB_OK | MB_ICONWARNING);
        WriteLog(nullptr, u"[0x%08X] LoadImgFile ---\r\n", Pid());
        return 0;
    }
    // Single pages may have been removed meanwhile, which does not change the generation, so the
    // slot is capped at the present end.
    m_pages.insert(m_pages.begin() + std::min(slot, GetCount()), std::move(first));
    if (frames > 1) {
        // The other frames come from the bytes read once, not from the file again for each.
        if (!encrypted) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxImageFileBytes)
                plain = file.readAll();
        }
        // When the bytes could not be read again no record is made, and the first page stands
        // alone.
        if (!plain.isEmpty()) {
            m_pending = std::make_unique<Pending>();
            m_pending->bytes = std::move(plain);
            m_pending->format = format;
            m_pending->next = 1;
            m_pending->frames = frames;
            m_pending->printed = printed;
            m_pending->asked = asked;
            // The serial lets LoadPending tell after a conversion whether the record is still the
            // one it started from.
            m_pending->serial = ++m_serial;
            // Pages that came in while the first one was made stay after the whole file: the
            // other frames are made now, each in its place.
            const bool overtaken = GetCount() > slot + 1;
            if (overtaken)
                m_pending->at = slot + 1;
            // The first page is already made and counts towards firstPages: 3 makes two more now,
            // while 0 or 1 leaves the rest waiting.
            LoadPending(printed || overtaken ? INT_MAX : std::max(0, firstPages - 1));
        }
    }
    WriteLog(nullptr, u"[0x%08X] LoadImgFile ---\r\n", Pid());
    return size;
}

// Makes waiting frames until count pages were added or the record ends. A refused frame is passed
// over and does not use up the count.
int CFaxPageList::LoadPending(int count)
{
    int loaded = 0;
    while (m_pending && loaded < count) {
        // Nothing of the record is held across the conversion: it may ask the user, and a
        // load handled meanwhile makes the waiting frames itself (and ends the record) before
        // its own pages. This frame's page still goes where it was to go.
        const quint64 serial = m_pending->serial;
        // The copy shares the buffer and keeps it alive should the record be dropped during the
        // conversion.
        const QByteArray bytes = m_pending->bytes;
        const DWORD format = m_pending->format;
        // The frame number moves on before the conversion, so a nested call starts with the
        // following frame and none is made twice.
        const int frame = m_pending->next++;
        const int frames = m_pending->frames;
        const bool printed = m_pending->printed;
        // A position from 0 up is reserved for this frame and moved on; a negative one means the
        // end of the list. With 4 pages the slot is 4; if a nested call appends the later frames
        // from 4 on, inserting this page at 4 pushes them behind it.
        const int slot = m_pending->at >= 0 ? m_pending->at++ : GetCount();
        const std::shared_ptr<CFileQuestions> asked = m_pending->asked;
        const quint64 generation = m_generation;
        auto page = std::make_unique<CFaxPage>(m_pHost);
        const bool made = page->AddImg(reinterpret_cast<const BYTE *>(bytes.constData()),
                                       DWORD(bytes.size()),
                                       frame,
                                       format,
                                       nullptr,
                                       asked.get())
                          > 0;
        if (generation != m_generation)
            return loaded; // the list was emptied meanwhile
        // After a nested load the record may be gone or belong to another file, so its fields are
        // changed below only when the serial matches.
        const bool mine = m_pending && m_pending->serial == serial;
        if (made) {
            m_pages.insert(m_pages.begin() + std::min(slot, GetCount()), std::move(page));
            ++loaded;
        } else if (mine && m_pending->at > 0) {
            // The refused frame used no place, so the reserved one is given back: 5 had become 6
            // and is 5 again. Otherwise the next frame would land one page too far back.
            --m_pending->at;
        }
        // Frames count from 0 and the notice from 1, so frame 1 of 5 is shown as page 2 of 5.
        if (printed && m_pHost)
            m_pHost->UpdateBalloon(wformat(LoadString(IDS_CONVERTING_PAGE), frame + 1, frames));
        // With 5 frames the number reaches 5 once frame 4 was taken; dropping the record ends the
        // loop and lets go of the file's bytes.
        if (mine && m_pending->next >= frames)
            m_pending.reset();
    }
    return loaded;
}

// Counts the pages there will be if no waiting frame is refused: of 10 frames with 3 made, 3 + (10
// - 3) = 10.
int CFaxPageList::ExpectedCount() const
{
    return GetCount() + (m_pending ? m_pending->frames - m_pending->next : 0);
}

void CFaxPageList::AddTail(std::unique_ptr<CFaxPage> page)
{
    // The waiting frames belong before the new page, so they are made first.
    LoadPending();
    if (page)
        m_pages.push_back(std::move(page));
}

void CFaxPageList::RemoveAll()
{
    // A conversion still running further up the call stack sees the changed number and drops its
    // page instead of adding it to the emptied list.
    ++m_generation;
    m_pending.reset();
    m_pages.clear();
}

BOOL CFaxPageList::SaveTiff(QIODevice &out, int quality)
{
    LoadPending();
    if (m_pages.empty())
        return FALSE;
    const bool standard = quality == QUALITY_STANDARD;
    // This vector owns the prepared copies while the next one merely points at them for the
    // encoder, so both have to last until Encode returns.
    std::vector<std::unique_ptr<CxImage>> images;
    std::vector<CxImage *> pointers;
    for (const auto &page : m_pages) {
        // A page without a valid image ends the save before anything is written. Flattening merges
        // the annotations in the listed page itself, not just in the copy.
        if (!page->Flatten())
            return FALSE;
        auto image = std::make_unique<CxImage>(CXIMAGE_FORMAT_TIF);
        image->Copy(*page->GetImageObject()->GetImage());
        // The turn must come before the resolution tests, which look at the vertical value alone:
        // a standard page on its side has its 98 dpi there only once it is upright.
        page->TurnUpright(*image);
        // G4 codes bilevel pages only; a page that is not (set by a caller as it was) is
        // reduced at mid grey.
        if (image->GetBpp() != 1)
            image->Threshold(128);
        // For standard quality 2200 rows at 196 dpi become 1100; otherwise 1100 rows at 98 dpi
        // become 2200. The paper height stays the same.
        if (standard && image->GetYDPI() == CFaxPage::kFineDpi)
            image->Resample(image->GetWidth(), std::max(1, image->GetHeight() / 2), 2);
        else if (!standard && image->GetYDPI() == CFaxPage::kStandardDpi)
            image->Resample(image->GetWidth(), image->GetHeight() * 2, 1);
        // The final resolutions are set after the resampling because the tests above need the
        // page's own.
        image->SetXDPI(CFaxPage::kFaxXDpi);
        image->SetYDPI(standard ? CFaxPage::kStandardDpi : CFaxPage::kFineDpi);
        image->SetCodecOption(TIFF_COMPRESSION_CCITTFAX4, CXIMAGE_FORMAT_TIF);
        // The raw pointer is taken before the move, which leaves image null.
        pointers.push_back(image.get());
        images.push_back(std::move(image));
    }
    CxImage writer(CXIMAGE_FORMAT_TIF);
    return writer.Encode(out, pointers.data(), int(pointers.size()), CXIMAGE_FORMAT_TIF);
}

// Puts a stamp centred on page point (x, y). If it hangs over an edge and the list has several
// pages, it is cut into strips, one for each page along that edge. Gives the number of pages it is
// spread over.
int CFaxPageList::StampImage(int pageIndex, int x, int y, const CxImage &stamp, DWORD placement)
{
    CFaxPage *page = GetPage(pageIndex);
    if (!page || !page->GetImageObject() || !stamp.IsValid())
        return 0;
    const int n = GetCount();
    int sx = 1;
    int sy = 1;
    CDrawObject::StandardScale(page->GetWidth(),
                               page->GetHeight(),
                               page->GetXDPI(),
                               page->GetYDPI(),
                               &sx,
                               &sy);
    // Distances to the edges counted as the view shows them (square pixels), against half the
    // stamp; on ties the earlier edge of top, bottom, left, right stays.
    Edge edge = EdgeNone;
    // With a single page there is nothing to spread over, so no edge is looked for.
    if (n > 1) {
        const int distances[]
            = {y * sy, (page->GetHeight() - 1 - y) * sy, x * sx, (page->GetWidth() - 1 - x) * sx};
        const int halves[] = {stamp.GetHeight() / 2,
                              stamp.GetHeight() / 2,
                              stamp.GetWidth() / 2,
                              stamp.GetWidth() / 2};
        int best = 0;
        for (int e = 0; e < 4; ++e) {
            // The stamp must reach past the edge to be spread. On a standard page of 1100 rows, y
            // = 1070 lies (1100 - 1 - 1070) * 2 = 58 from the bottom, so a stamp 200 high, with
            // half 100, overhangs it.
            if (distances[e] >= halves[e])
                continue;
            if (edge == EdgeNone || distances[e] < best) {
                edge = Edge(e + 1);
                best = distances[e];
            }
        }
    }
    // A trial answers with the page count before any pixel is changed.
    if (placement & STAMP_TRIAL)
        return edge != EdgeNone ? n : 1;

    // A stamp is made for square pixels: on a standard page it is halved along the doubled
    // direction.
    auto fitToPage = [](CxImage &piece, const CFaxPage &target) {
        int px = 1;
        int py = 1;
        CDrawObject::StandardScale(target.GetWidth(),
                                   target.GetHeight(),
                                   target.GetXDPI(),
                                   target.GetYDPI(),
                                   &px,
                                   &py);
        // On an upright standard page a 200 x 200 stamp becomes 200 x 100. The lower limit of 1
        // keeps a very thin strip from vanishing.
        if (px != 1 || py != 1)
            piece.Resample(std::max(1, piece.GetWidth() / px),
                           std::max(1, piece.GetHeight() / py),
                           2);
    };

    if (edge == EdgeNone) {
        CxImage piece;
        piece.Copy(stamp);
        fitToPage(piece, *page);
        // The offsets use the size after fitting, so the stamp stays centred on the point.
        page->GetImageObject()->GetImage()->Mix(piece,
                                                x - piece.GetWidth() / 2,
                                                y - piece.GetHeight() / 2);
        return 1;
    }

    const bool vertical = edge == EdgeLeft || edge == EdgeRight;
    // A stamp 300 wide on 4 pages gives strips of 75 columns at full height, and page i takes
    // those from i * 75.
    const int stripW = vertical ? std::max(1, stamp.GetWidth() / n) : stamp.GetWidth();
    const int stripH = vertical ? stamp.GetHeight() : std::max(1, stamp.GetHeight() / n);
    for (int i = 0; i < n; ++i) {
        CFaxPage *target = m_pages[size_t(i)].get();
        CxImage *image = target->GetImageObject() ? target->GetImageObject()->GetImage() : nullptr;
        // A page passed over here still uses up its strip, so the others keep the part that
        // matches their place in the list.
        if (!image || !image->IsValid())
            continue;
        CxImage strip;
        strip.Copy(stamp);
        if (!strip.Crop(vertical ? QRect(i * stripW, 0, stripW, stripH)
                                 : QRect(0, i * stripH, stripW, stripH)))
            continue;
        // Pages can differ in resolution, so each strip is fitted to the page it goes on.
        fitToPage(strip, *target);
        int left = 0;
        int top = 0;
        // The strip lies flush with the chosen edge of its own page, whose size may differ from
        // the others, and is centred on the point along the other axis.
        switch (edge) {
        case EdgeLeft:
            left = 0;
            top = y - strip.GetHeight() / 2;
            break;
        case EdgeRight:
            left = image->GetWidth() - strip.GetWidth();
            top = y - strip.GetHeight() / 2;
            break;
        case EdgeTop:
            left = x - strip.GetWidth() / 2;
            top = 0;
            break;
        default:
            left = x - strip.GetWidth() / 2;
            top = image->GetHeight() - strip.GetHeight();
            break;
        }
        image->Mix(strip, left, top);
    }
    return n;
}
