// A stand-in for lp and the printer side behind it: records its arguments in the file named by
// ORVANE_FAKE_PRINTER_LOG (one line per run), then, as the printer side does once it has taken
// a job, sets the print-done event of the user's session. ORVANE_FAKE_PRINTER_EXIT makes it
// fail with that exit code instead, taking no job; ORVANE_FAKE_PRINTER_RESULT is the outcome it
// leaves for the print-through program before the event, as the backend does (0 when unset;
// "none" leaves none, as a backend that could not write it);
// ORVANE_FAKE_PRINTER_DELAY_MS is how long it takes over the job before it answers.

#include "printing/handoff/FaxPrinter.h"

#include "platform/kernel/NamedEvent.h"
#include "platform/kernel/OwnerOnly.h"
#include "platform/kernel/RuntimeFolder.h"

#include <QFile>
#include <QString>

#include <cstdlib>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QFile log(QFile::decodeName(qgetenv("ORVANE_FAKE_PRINTER_LOG")));
    if (log.open(QIODevice::Append)) {
        QByteArray line;
        for (int i = 1; i < argc; ++i)
            line += QByteArray(i > 1 ? " " : "") + argv[i];
        log.write(line + '\n');
        log.close();
    }
    const int delayMs = qEnvironmentVariableIntValue("ORVANE_FAKE_PRINTER_DELAY_MS");
    if (delayMs > 0)
        ::usleep(useconds_t(delayMs) * 1000);
    const QByteArray exitCode = qgetenv("ORVANE_FAKE_PRINTER_EXIT");
    if (!exitCode.isEmpty())
        return std::atoi(exitCode.constData());
    QByteArray result = qgetenv("ORVANE_FAKE_PRINTER_RESULT");
    if (result.isEmpty())
        result = "0";
    if (result != "none"
        && !WriteOwnerOnlyFile(QFile::decodeName(
                                   KernelObjectPath(QString::fromLatin1(PrintResultFileName), "")),
                               result + '\n'))
        return 5;
    NamedEvent done;
    if (!done.OpenExisting(QString::fromLatin1(PrintDoneEventName)))
        return 3;
    return done.Set() ? 0 : 4;
}
