// Update server replies as any server on the path may send them: any bytes, read in the ANSI
// code page, then the download list and the version test of a previous list.
#include "utilities/updater/ListedFileVersion.h"
#include "utilities/updater/UpdateReply.h"

#include "platform/text/CodePage.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = FromAnsi(bytes, 1033);
    const UpdateReply reply = UpdateReply::Parse(text);
    if (!reply.hasNewVersion && (!reply.files.isEmpty() || !reply.run.isEmpty()))
        __builtin_trap();
    for (const UpdateFile &file : reply.files) {
        // Every entry is an http address, and its name never leaves the update folder.
        if (!IsHttpUrl(file.url) || file.crc.contains(u"];"))
            __builtin_trap();
        const QString name = UpdateFileName(file.url);
        if (name.contains(u'/') || name.contains(u'\\') || name == u".." || name == u"."
            || name.compare(u"DownList.dat", Qt::CaseInsensitive) == 0)
            __builtin_trap();
        // The HTTPS form, when there is one, is the same address on the standard port.
        const QString https = HttpsForm(file.url);
        if (!https.isEmpty() && (!IsHttpUrl(https) || https.mid(8) != file.url.mid(7)))
            __builtin_trap();
    }
    if (reply.newVersion.contains(u'\r') || reply.newVersion.contains(u'\n'))
        __builtin_trap();
    CListedFileVersion versions(bytes);
    (void) versions.FileVersion(QStringLiteral("/p/Update/a.exe"));
    (void) ClientVersionFromQuery(text);
    return 0;
}
