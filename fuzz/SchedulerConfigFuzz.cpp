// The installer's edits of texts it reads from outside: the scheduler's configuration as the
// scheduler serves it, and the program folder's desktop entry. The input is the text.
#include "printing/installer/FaxPrinterInstaller.h"

#include <QByteArray>
#include <QByteArrayList>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    // Adding the policy keeps what was there and is done once; taking it off again gives the
    // text back whenever the text had no policy of ours.
    const QByteArray with = CFaxPrinterInstaller::WithFaxPolicy(text);
    if (!with.startsWith(text) || CFaxPrinterInstaller::WithFaxPolicy(with) != with
        || !with.contains("<Policy orvane-fax>"))
        __builtin_trap();
    const QByteArray without = CFaxPrinterInstaller::WithoutFaxPolicy(with);
    if (!text.contains("<Policy orvane-fax>")
        && without != (text.isEmpty() || text.endsWith('\n') ? text : text + '\n'))
        __builtin_trap();
    // Every Exec line of an entry runs the program, and nothing else changes.
    const QByteArray entry = CFaxPrinterInstaller::DesktopEntryFor(text, QStringLiteral("/opt/o/T"));
    if (entry.split('\n').size() != text.split('\n').size())
        __builtin_trap();
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith("Exec=") && line != "Exec=/opt/o/T %F")
            __builtin_trap();
    }
    return 0;
}
