#include "PrintDoc.h"

#include "platform/kernel/OwnerOnly.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

bool CPrintDoc::Encode(QByteArray *tiff)
{
    if (m_pages.empty())
        return false;
    std::vector<CxImage *> images;
    for (auto &page : m_pages) {
        CxImage &image = page->Image();
        image.SetCodecOption(TIFF_COMPRESSION_CCITTFAX4, CXIMAGE_FORMAT_TIF);
        if (image.GetWidth() != CPrintPage::FaxWidth && image.GetHeight() == CPrintPage::FaxWidth) {
            image.RotateRight();
            const int x = image.GetXDPI();
            image.SetXDPI(image.GetYDPI());
            image.SetYDPI(x);
        }
        image.SetXDPI(204);
        if (image.GetYDPI() == 98) {
            image.Resample(image.GetWidth(), image.GetHeight() * 2, 1);
            image.SetYDPI(196);
        }
        // G4 holds black and white only; a page left in grey (no conversion method chosen)
        // is cut at the middle grey rather than lost.
        if (image.GetBpp() > 1)
            image.Threshold(128);
        images.push_back(&image);
    }
    QBuffer out(tiff);
    out.open(QIODevice::WriteOnly);
    CxImage encoder(CXIMAGE_FORMAT_TIF);
    encoder.SetXDPI(204);
    encoder.SetYDPI(196);
    return encoder.Encode(out, images.data(), int(images.size()), CXIMAGE_FORMAT_TIF);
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
    if (!Encode(&tiff)) {
        errno = EIO;
        return false;
    }
    return WriteOwnerOnlyFile(path, tiff);
}
