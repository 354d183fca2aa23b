/*
 * Holds one fax as decoded page images and moves it between disk, view and export files. Opening
 * reads the whole file, decrypts a ".fax" in memory and decodes its frames into m_pages; saving
 * runs the same way back and touches the disk last, after encoding and encryption succeeded. The
 * TIFF, picture and OCR exports work on copies of the pages, whereas a rotation changes the page
 * itself and sets m_bModified, which makes the next open or new document save first. Opening,
 * paging, zoom steps and turns end in UpdateAllViews, through which a view learns of them.
 */
#include "client/app/doc/FaxDoc.h"

#include "client/store/FileCipherKey.h"
#include "common/FileCipher.h"
#include "common/IniFile.h"
#include "common/LogFile.h"
#include "platform/image/ImageLimits.h"
#include "platform/image/TiffCodec.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/text/WFormat.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int kFaxWidth = 1728;
// Below this a page is of standard resolution (98 dpi): its pixels are twice as high as wide.
constexpr int kFineDpi = 99;

QString Extension(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

bool IsFaxFile(const QString &path)
{
    return Extension(path) == QLatin1String("fax");
}

// A landscape page lies on its side: fax-wide in its height, not in its width.
bool IsLandscape(const CxImage &page)
{
    return page.GetWidth() != kFaxWidth && page.GetHeight() == kFaxWidth;
}

// The whole file, or an empty array when it cannot be read or is beyond what any picture
// may take.
bool ReadWhole(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > kMaxImageFileBytes)
        return false;
    bytes = file.readAll();
    return bytes.size() == file.size();
}

// Replaces the file as a whole: a reader never sees half of it, and a failed write leaves the
// old one.
bool WriteWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Without commit QSaveFile discards its temporary file, so a short write stops the chain
    // before the old file is replaced.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Works in place on the array. RC4 keeps the length, so nothing is resized, and a wrong phrase is
// not noticed here: it shows later, when the bytes do not decode.
bool Crypt(QByteArray &bytes, const QString &passPhrase, bool encrypt)
{
    CFileCipher cipher;
    DWORD length = DWORD(bytes.size());
    auto *data = reinterpret_cast<unsigned char *>(bytes.data());
    return encrypt ? cipher.Encrypt(data, &length, passPhrase)
                   : cipher.Decrypt(data, &length, passPhrase);
}

// Encodes into memory. A TIFF takes the pages as frames of one file; other formats hold one
// picture, so two or more pages fail here.
bool EncodePages(const std::vector<CxImage *> &pages, QByteArray &out, DWORD format)
{
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    CxImage encoder;
    if (format == CXIMAGE_FORMAT_TIF)
        return encoder.Encode(buffer, pages.data(), int(pages.size()), CXIMAGE_FORMAT_TIF);
    return pages.size() == 1 && pages.front()->Encode(buffer, format);
}

} // namespace

CFaxDoc::CFaxDoc(const QString &programFolder, KeyChooser keyFor)
    : m_programFolder(programFolder)
    , m_keyFor(std::move(keyFor))
{}

CFaxDoc::~CFaxDoc() = default;

DWORD CFaxDoc::FormatFromPath(const QString &path)
{
    return ImageFormatFromExtension(Extension(path));
}

QString CFaxDoc::KeyFor(const QString &path) const
{
    // The log names the kind of key, never the phrase itself.
    WriteLog(nullptr,
             u"FaxDoc key %s\r\n",
             IsSharedBoxPath(path) ? QStringLiteral("public") : QStringLiteral("private"));
    // Without a chooser the standard rule applies: the phrase follows the path passed in, so
    // saving into the shared box's folder encrypts with that box's phrase.
    return m_keyFor ? m_keyFor(path) : CipherKeyForFaxPath(path);
}

// Null outside the range, which also covers an empty document at index 0. The page stays owned by
// m_pages, so the pointer must not be kept past DeletePages.
CxImage *CFaxDoc::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[size_t(index)].get() : nullptr;
}

CxImage *CFaxDoc::GetCurrentPage() const
{
    return GetPage(m_nPage);
}

void CFaxDoc::UpdateAllViews()
{
    if (m_onUpdate)
        m_onUpdate(HINT_PAGE);
}

void CFaxDoc::DeletePages()
{
    m_pages.clear();
    m_nPage = 0;
}

bool CFaxDoc::OnOpenDocument(const QString &path)
{
    // Must come before the pages and path are dropped, since the save needs both. When the same
    // file is opened again, its turned pages are written before the file is read.
    if (m_bModified) {
        SaveFax(m_strPath);
        m_bModified = false;
    }
    QElapsedTimer clock;
    clock.start();
    const DWORD format = FormatFromPath(path);
    // Emptied before the first step that can fail, so a failed open leaves no pages and no path,
    // not the old fax.
    DeletePages();
    m_strPath.clear();

    QByteArray bytes;
    if (!ReadWhole(path, bytes)) {
        UpdateAllViews();
        return false;
    }
    if (IsFaxFile(path) && !Crypt(bytes, KeyFor(path), false)) {
        UpdateAllViews();
        return false;
    }
    const auto *data = reinterpret_cast<const BYTE *>(bytes.constData());
    auto first = std::make_unique<CxImage>(format);
    first->SetFrame(0);
    if (!first->Decode(data, DWORD(bytes.size()), format)) {
        UpdateAllViews();
        MessageBox(0, first->GetLastError(), QString(), MB_OK | MB_ICONERROR);
        return false;
    }
    const int frames = first->GetNumFrames();
    m_pages.push_back(std::move(first));
    // Every further page from the same bytes. A page that does not decode is left out; the
    // pages around it still show.
    for (int i = 1; i < frames; ++i) {
        // Each page is its own image, with SetFrame choosing the frame before Decode. Three frames
        // with a bad second one give two pages, so page index and frame number may differ.
        auto page = std::make_unique<CxImage>(format);
        page->SetFrame(i);
        if (page->Decode(data, DWORD(bytes.size()), format))
            m_pages.push_back(std::move(page));
        else
            WriteLog(nullptr, u"FaxDoc page %d: %s\r\n", i + 1, page->GetLastError());
    }
    m_strPath = path;
    m_nPage = 0;
    // Nanoseconds to milliseconds; the clock started after the old fax was saved, so that save is
    // not counted.
    m_lastLoadMs = double(clock.nsecsElapsed()) / 1e6;
    UpdateAllViews();
    return true;
}

void CFaxDoc::OnNewDocument()
{
    if (m_bModified) {
        SaveFax(m_strPath);
        m_bModified = false;
    }
    DeletePages();
    m_strPath.clear();
    UpdateAllViews();
}

bool CFaxDoc::SaveFailed()
{
    MessageBox(0,
               LoadString(IDS_SAVE_FAILED),
               LoadString(IDS_MESSAGE_CAPTION),
               MB_OK | MB_ICONERROR);
    return false;
}

bool CFaxDoc::SaveFax(const QString &path)
{
    if (m_pages.empty() || path.isEmpty())
        return false;
    // A ".fax" goes back as an encrypted G4 TIFF. Any other file keeps its own format and
    // stays plain: RC4 bytes of a TIFF under a ".png" name could be opened by nothing.
    const bool fax = IsFaxFile(path);
    DWORD format = FormatFromPath(path);
    if (format == CXIMAGE_FORMAT_UNKNOWN)
        format = m_pages.front()->GetType();
    std::vector<CxImage *> pages;
    for (const auto &page : m_pages) {
        if (fax)
            page->SetCodecOption(TIFF_COMPRESSION_CCITTFAX4, CXIMAGE_FORMAT_TIF);
        pages.push_back(page.get());
    }
    QByteArray bytes;
    if (!EncodePages(pages, bytes, fax ? CXIMAGE_FORMAT_TIF : format))
        return SaveFailed();
    if (fax && !Crypt(bytes, KeyFor(path), true))
        return SaveFailed();
    if (!WriteWhole(path, bytes))
        return SaveFailed();
    return true;
}

bool CFaxDoc::ExportPages(const QString &target)
{
    const DWORD format = FormatFromPath(target);
    if (m_pages.empty() || target == m_strPath
        || (format != CXIMAGE_FORMAT_TIF && format != CXIMAGE_FORMAT_JPG
            && format != CXIMAGE_FORMAT_PNG))
        return false;

    if (format == CXIMAGE_FORMAT_TIF) {
        std::vector<std::unique_ptr<CxImage>> copies;
        std::vector<CxImage *> pages;
        for (const auto &page : m_pages) {
            auto copy = std::make_unique<CxImage>();
            copy->Copy(*page);
            copy->SetCodecOption(TIFF_COMPRESSION_CCITTFAX4, CXIMAGE_FORMAT_TIF);
            if (IsLandscape(*copy)) {
                copy->RotateRight();
                // The resolutions change places with the sides: 98 dpi along the width becomes 98
                // dpi along the height, and that value is kept below.
                const int x = copy->GetXDPI();
                copy->SetXDPI(copy->GetYDPI());
                copy->SetYDPI(x);
            }
            // Fax-wide at 204 dpi; each page keeps its own height resolution, so that a fax
            // of standard and fine pages shows every page at its true height.
            copy->SetXDPI(204);
            // Taken before the move: copies owns the images, and moving the pointer leaves the
            // image where it is, so this address holds until the encoding.
            pages.push_back(copy.get());
            copies.push_back(std::move(copy));
        }
        QByteArray bytes;
        if (!EncodePages(pages, bytes, CXIMAGE_FORMAT_TIF) || !WriteWhole(target, bytes))
            return SaveFailed();
        return true;
    }

    const qsizetype dot = target.lastIndexOf(u'.');
    const QString base = target.left(dot);
    const bool jpeg = format == CXIMAGE_FORMAT_JPG;
    for (int i = 0; i < GetPageCount(); ++i) {
        CxImage copy;
        copy.Copy(*m_pages[size_t(i)]);
        // Standard-resolution pages are stretched to square pixels.
        if (copy.GetYDPI() < kFineDpi) {
            // 1728 x 1100 at 98 dpi becomes 1728 x 2200 at 196. A page turned on its side has the
            // low resolution in X and is widened by the other branch.
            copy.Resample(copy.GetWidth(), copy.GetHeight() * 2, 1);
            copy.SetYDPI(196);
        } else if (copy.GetXDPI() < kFineDpi) {
            copy.Resample(copy.GetWidth() * 2, copy.GetHeight(), 1);
            copy.SetXDPI(196);
        }
        if (jpeg) {
            copy.GrayScale();
            copy.SetJpegQuality(10);
        }
        const QString name = wformat(jpeg ? u"%s_P%02d.jpg" : u"%s_P%02d.png", base, i + 1);
        QByteArray bytes;
        if (!EncodePages({&copy}, bytes, format) || !WriteWhole(name, bytes))
            return SaveFailed();
    }
    return true;
}

// Works from the file on disk, not from the open document: the decrypted bytes are written as they
// are, without decoding a page.
QString CFaxDoc::SaveAsTif(const QString &faxPath, const QString &folder)
{
    QByteArray bytes;
    if (faxPath.size() < 4 || !ReadWhole(faxPath, bytes) || !Crypt(bytes, KeyFor(faxPath), false))
        return QString();
    // A wrong key decrypts to noise: only a TIFF is worth a ".tif" name.
    if (!IsTiff(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size())))
        return QString();
    const QString name = QFileInfo(faxPath).fileName();
    // The last four characters are taken for the extension, so at least one must stand before
    // them: "a.fax" has just enough.
    if (name.size() < 5)
        return QString();
    const QString target = folder + name.left(name.size() - 4) + QStringLiteral(".tif");
    if (target == faxPath || !WriteOwnerOnlyFile(target, bytes))
        return QString();
    return target;
}

bool CFaxDoc::ExportForOcr(const QString &target, bool firstPageOnly)
{
    if (m_pages.empty() || Extension(target) != QLatin1String("tif"))
        return false;
    CIniFile ini;
    ini.SetPathName(m_programFolder + QStringLiteral("UserSetting.ini"));
    const bool cut = ini.GetUInt(u"OcrOptions", u"AutoCutHeadTail", 0) != 0;

    std::vector<std::unique_ptr<CxImage>> copies;
    std::vector<CxImage *> pages;
    const int count = firstPageOnly ? 1 : GetPageCount();
    for (int i = 0; i < count; ++i) {
        auto copy = std::make_unique<CxImage>();
        copy->Copy(*m_pages[size_t(i)]);
        copy->SetCodecOption(TIFF_COMPRESSION_CCITTFAX4, CXIMAGE_FORMAT_TIF);
        const int w = copy->GetWidth(), h = copy->GetHeight();
        // The fax header and footer lines confuse the recogniser: a strip goes at each end
        // of the page's height (its width for a page on its side).
        if (IsLandscape(*copy)) {
            const int strip = copy->GetXDPI() <= 98 ? 16 : 32;
            if (cut && w > 2 * strip)
                copy->Crop(QRect(strip, 0, w - 2 * strip, h));
            // The size is asked again, as w and h still hold the values from before the cut.
            if (copy->GetXDPI() < kFineDpi)
                copy->Resample(copy->GetWidth() * 2, copy->GetHeight(), 1);
        } else {
            // The strip is the same height on paper in both cases: 16 rows at 98 dpi and 32 at 196
            // are each about 0.16 inch. With cutting on, 1100 rows at 98 dpi lose 32, leaving
            // 1068, and are doubled to 2136. A page of two strips or less is left whole.
            const int strip = copy->GetYDPI() <= 98 ? 16 : 32;
            if (cut && h > 2 * strip)
                copy->Crop(QRect(0, strip, w, h - 2 * strip));
            if (copy->GetYDPI() < kFineDpi)
                copy->Resample(copy->GetWidth(), copy->GetHeight() * 2, 1);
        }
        copy->SetXDPI(204);
        copy->SetYDPI(196);
        pages.push_back(copy.get());
        copies.push_back(std::move(copy));
    }
    QByteArray bytes;
    if (!EncodePages(pages, bytes, CXIMAGE_FORMAT_TIF) || !WriteWhole(target, bytes))
        return SaveFailed();
    return true;
}

bool CFaxDoc::CanCommand(UINT id) const
{
    switch (id) {
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT:
    case ID_FAX_OCR:
        return true;
    case ID_NEXT_PAGE:
        return GetCurrentPage() && m_nPage < GetPageCount() - 1;
    case ID_PREV_PAGE:
        return m_nPage > 0;
    case ID_ROTATE_LEFT:
    case ID_ROTATE_RIGHT:
        return GetCurrentPage() != nullptr;
    default:
        return false;
    }
}

// True means the id is known, not that something changed: CanCommand is not asked, and the methods
// check their own limits.
bool CFaxDoc::OnCommand(UINT id)
{
    switch (id) {
    case ID_ZOOM_IN:
        ZoomIn();
        return true;
    case ID_ZOOM_OUT:
        ZoomOut();
        return true;
    case ID_NEXT_PAGE:
        NextPage();
        return true;
    case ID_PREV_PAGE:
        PrevPage();
        return true;
    case ID_ROTATE_LEFT:
        RotateLeft();
        return true;
    case ID_ROTATE_RIGHT:
        RotateRight();
        return true;
    case ID_FAX_OCR:
        if (m_postCommand)
            m_postCommand(ID_OCR);
        return true;
    default:
        return false;
    }
}

void CFaxDoc::ZoomIn()
{
    // The limit is tested before the step, so the zoom can pass it: from 0.5, eight steps end near
    // 2.15 and the ninth changes nothing.
    if (m_fZoom < 2.0f)
        m_fZoom *= 1.2f;
    UpdateAllViews();
}

void CFaxDoc::ZoomOut()
{
    // The factor is 1/1.2, so one step undoes a ZoomIn. From 0.5, six steps go just under the
    // limit, to about 0.167.
    if (m_fZoom > 0.2f)
        m_fZoom *= 0.8333333f;
    UpdateAllViews();
}

void CFaxDoc::NextPage()
{
    if (GetCurrentPage() && m_nPage < GetPageCount() - 1)
        ++m_nPage;
    UpdateAllViews();
}

void CFaxDoc::PrevPage()
{
    if (m_nPage > 0)
        --m_nPage;
    UpdateAllViews();
}

void CFaxDoc::Rotate(bool right)
{
    CxImage *page = GetCurrentPage();
    if (!page)
        return;
    // The resolutions follow the sides, or the page would show distorted: 204 x 98 becomes 98 x
    // 204. Only a turn that worked marks the document for saving back.
    if (right ? page->RotateRight() : page->RotateLeft()) {
        const int x = page->GetXDPI();
        page->SetXDPI(page->GetYDPI());
        page->SetYDPI(x);
        m_bModified = true;
    }
    UpdateAllViews();
}

QString CFaxDoc::PageLabel() const
{
    if (!GetCurrentPage())
        return QString();
    // The index counts from 0, the label from 1: index 2 of five pages reads "3/5".
    return wformat(u"%d/%d", m_nPage + 1, std::max(GetPageCount(), 1));
}
