/*
 * Gathers a job's pages and writes them as one TIFF. AddPage brings each picture into upright fax
 * form and codes its strip, Encode pairs pictures with strips, and SaveToFile checks the target
 * before it encodes and writes. The page and strip vectors grow together, so one index serves
 * both.
 */
#include "PrintDoc.h"

#include "platform/image/TiffCodec.h"
#include "platform/kernel/OwnerOnly.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

void CPrintDoc::AddPage(std::unique_ptr<CPrintPage> page)
{
    CxImage &image = page->Image();
    image.SetCodecOption(TIFF_COMPRESSION_CCITTFAX4, CXIMAGE_FORMAT_TIF);
    // A page of 2200 x 1728 becomes 1728 x 2200, and its two resolutions change places with the
    // axes. This comes before the row doubling, which needs the vertical resolution.
    if (image.GetWidth() != CPrintPage::FaxWidth && image.GetHeight() == CPrintPage::FaxWidth) {
        image.RotateRight();
        const int x = image.GetXDPI();
        image.SetXDPI(image.GetYDPI());
        image.SetYDPI(x);
    }
    image.SetXDPI(204);
    // 1100 rows at 98 dpi become 2200 at 196, the same height on paper.
    if (image.GetYDPI() == 98) {
        image.Resample(image.GetWidth(), image.GetHeight() * 2, 1);
        image.SetYDPI(196);
    }
    // G4 holds black and white only; a page left in grey (no conversion method chosen) is cut
    // at the middle grey rather than lost.
    if (image.GetBpp() > 1)
        image.Threshold(128);
    QByteArray strip;
    QString error;
    if (image.IsValid()
        && !TiffCodeFaxStrip(image.GetImage(), TIFF_COMPRESSION_CCITTFAX4, strip, error))
        strip.clear();
    m_pages.push_back(std::move(page));
    m_strips.push_back(std::move(strip));
}

bool CPrintDoc::Encode(QByteArray *tiff)
{
    if (m_pages.empty())
        return false;
    std::vector<TiffPage> pages;
    pages.reserve(m_pages.size());
    for (size_t i = 0; i < m_pages.size(); ++i) {
        const CxImage &image = m_pages[i]->Image();
        if (!image.IsValid())
            return false;
        pages.push_back({image.GetImage(),
                         image.GetXDPI(),
                         image.GetYDPI(),
                         TIFF_COMPRESSION_CCITTFAX4,
                         m_strips[i]});
    }
    QString error;
    return TiffEncode(pages, *tiff, error);
}

bool CPrintDoc::SaveToFile(const QString &path)
{
    if (m_pages.empty() || !QFileInfo(path).isAbsolute() || path.endsWith(u'/')) {
        errno = EINVAL;
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {};
    // lstat looks at a link itself, so a symbolic link is refused as no regular file.
    if (lstat(native.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
            errno = EPERM;
            return false;
        }
    }
    if (!MakeOwnerOnlyFolder(QFileInfo(path).absolutePath())) {
        errno = ENOENT;
        return false;
    }
    QByteArray tiff;
    // The TIFF is complete in memory before the target is written, so a page that cannot be
    // encoded leaves an existing file as it was.
    if (!Encode(&tiff)) {
        errno = EIO;
        return false;
    }
    return WriteOwnerOnlyFile(path, tiff);
}
