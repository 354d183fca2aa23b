// The fax pane's document on untrusted fax files: every page of the file decoded from one
// buffer, then what the pane and the fax commands do with the pages (rotate, save back,
// reopen, OCR export). The first byte chooses: bit 0 an encrypted ".fax" (the rest is
// encrypted with the key the document decrypts with, so the decoder sees the rest as it
// stands), bit 1 the OCR export's head and tail cut. A page count that changes across a save
// and a reopen is a fault.
#include "NoOutsidePrograms.h"
#include "client/app/doc/FaxDoc.h"
#include "common/FileCipher.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

bool Write(const QString &path, QByteArray bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static QTemporaryDir folder;
    static const bool quiet = [] {
        SetMessageBoxHandler([](HWND, const QString &, const QString &, UINT) { return IDOK; });
        return true;
    }();
    (void) quiet;
    const QString prog = folder.path() + u'/';
    const bool fax = data[0] & 1;
    Write(prog + QStringLiteral("UserSetting.ini"),
          (data[0] & 2) ? "[OcrOptions]\nAutoCutHeadTail=1\n" : "");
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (fax) {
        CFileCipher cipher;
        DWORD length = DWORD(bytes.size());
        cipher.Encrypt(reinterpret_cast<unsigned char *>(bytes.data()), &length, kKey);
    }
    const QString path = prog + (fax ? QStringLiteral("x.fax") : QStringLiteral("x.tif"));
    if (!Write(path, bytes))
        return 0;

    CFaxDoc doc(prog, [](const QString &) { return kKey; });
    if (!doc.OnOpenDocument(path)) {
        if (doc.GetPageCount() != 0)
            __builtin_trap(); // a failed open leaves no pages
        return 0;
    }
    const int pages = doc.GetPageCount();
    if (pages < 1)
        __builtin_trap();
    // Keep the per-input cost bounded: the page work only on modest faxes.
    int64_t pixels = 0;
    for (int i = 0; i < pages; ++i)
        pixels += int64_t(doc.GetPage(i)->GetWidth()) * doc.GetPage(i)->GetHeight();
    if (pixels > 8 * 1024 * 1024)
        return 0;
    doc.ExportForOcr(prog + QStringLiteral("ocr.tif"), false);
    doc.NextPage();
    doc.RotateRight();
    doc.OnNewDocument(); // saves the rotated page back
    CFaxDoc again(prog, [](const QString &) { return kKey; });
    if (!again.OnOpenDocument(path) || again.GetPageCount() != pages)
        __builtin_trap(); // what the document saves it must read back whole
    return 0;
}
