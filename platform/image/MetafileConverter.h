#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstddef>

// Enhanced metafiles (EMF) have no reader on Linux but LibreOffice's: where it is installed,
// `soffice --headless --convert-to png` draws the metafile, in a temporary folder, with a
// LibreOffice profile of this system's own in the account's cache folder (so that a LibreOffice
// the user has open neither takes the job nor is disturbed, and only the first conversion pays
// for making the profile); conversions of the account take turns on it. The program is looked for on PATH.
//
// LibreOffice draws the picture centred on a page at 96 dots per inch, shrunk to fit within the
// page's margins where it is larger; the picture is cut out of the page by the size its header gives (its frame, in
// hundredths of a millimetre).
class CMetafileConverter
{
public:
    // A conversion that waits longer for its turn after the others' is given up, and one whose
    // LibreOffice (its start and its work, once the turn is held) takes longer is ended:
    // LibreOffice's first start with a new profile takes several seconds, far more on a busy
    // machine.
    static constexpr int kTimeoutMs = 120000;

    // The metafile's bytes as a PNG picture; false with the reason (which names the missing
    // program where LibreOffice is not installed) otherwise. On the window's thread LibreOffice
    // is waited for with a busy box whose Cancel ends it (RunBusy); a conversion asked for there
    // while another is waited for is refused as LibreOffice being busy.
    static bool ToPng(const unsigned char *data, size_t size, QByteArray &png, QString &error);
    // The same on the calling thread; once `cancel` is set (before the call too), whatever is
    // waited for is given up, LibreOffice's process group is killed (as at the time limit) and
    // the result is false.
    static bool ToPng(const unsigned char *data,
                      size_t size,
                      QByteArray &png,
                      QString &error,
                      const std::atomic<bool> &cancel);
    // Where the metafile's picture lies on a page of `page` pixels as LibreOffice draws it; the
    // whole page when the header gives no frame.
    static QRect PictureOnPage(const unsigned char *data, size_t size, const QSize &page);
};
