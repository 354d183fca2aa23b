// A second process for the cross-process tests of the kernel objects. Each mode reports on
// stdout, one line at a time, and "hold" modes stay alive until the test kills them.
#include "platform/kernel/NamedEvent.h"
#include "platform/kernel/NamedMutex.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/kernel/SharedBlock.h"
#include "platform/text/Utf16Field.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

[[noreturn]] void HoldUntilKilled()
{
    // Bounded, so that a test that fails to kill its child leaves nothing behind for long.
    for (int i = 0; i < 600; ++i)
        ::usleep(100 * 1000);
    std::exit(3);
}

QString Arg(char **argv, int i)
{
    return QString::fromLocal8Bit(argv[i]);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const QString mode = Arg(argv, 1);

    // mutex NAME: take the mutex and hold it.
    if (mode == u"mutex" && argc == 3) {
        NamedMutex mutex(Arg(argv, 2));
        Say(mutex.TryLock() ? QStringLiteral("locked") : QStringLiteral("busy"));
        HoldUntilKilled();
    }
    // block NAME TEXT hold|exit: open (or create) a 520-byte block, report whether it was created
    // and what it held, write TEXT ("-": nothing), then hold it or end normally.
    if (mode == u"block" && argc == 5) {
        SharedBlock block;
        if (!block.Open(Arg(argv, 2), 520)) {
            Say(QStringLiteral("failed"));
            return 1;
        }
        const QString found = ReadUtf16Field(block.Data(), block.Size());
        Say((block.Created() ? QStringLiteral("created:") : QStringLiteral("existing:")) + found);
        if (Arg(argv, 3) != u"-")
            WriteUtf16Field(block.Data(), block.Size(), Arg(argv, 3));
        Say(QStringLiteral("written"));
        if (Arg(argv, 4) == u"hold")
            HoldUntilKilled();
        return 0;
    }
    // read NAME: open an existing block only and report its text, or "absent".
    if (mode == u"read" && argc == 3) {
        SharedBlock block;
        if (!block.Open(Arg(argv, 2), 0, SharedBlock::OpenExisting)) {
            Say(QStringLiteral("absent"));
            return 0;
        }
        Say(QStringLiteral("text:") + ReadUtf16Field(block.Data(), block.Size()));
        return 0;
    }
    // event-wait NAME MS: open an existing event, wait for it and report the wait result.
    if (mode == u"event-wait" && argc == 4) {
        NamedEvent event;
        if (!event.OpenExisting(Arg(argv, 2))) {
            Say(QStringLiteral("absent"));
            return 1;
        }
        Say(QStringLiteral("opened"));
        Say(QString::number(event.Wait(static_cast<DWORD>(std::atoi(argv[3])))));
        return 0;
    }
    // event-hold NAME: create or open an event and hold it.
    if (mode == u"event-hold" && argc == 3) {
        NamedEvent event;
        Say(event.Create(Arg(argv, 2)) ? QStringLiteral("opened") : QStringLiteral("failed"));
        HoldUntilKilled();
    }
    // args FILE ...: write the arguments after FILE and ORVANE_SHOWCMD to FILE, one per line,
    // and the working folder; end with code 7.
    if (mode == u"args" && argc >= 3) {
        FILE *out = std::fopen(argv[2], "w");
        if (!out)
            return 1;
        for (int i = 3; i < argc; ++i)
            std::fprintf(out, "[%s]\n", argv[i]);
        const char *show = std::getenv("ORVANE_SHOWCMD");
        std::fprintf(out, "show=%s\n", show ? show : "(unset)");
        char cwd[4096] = {};
        std::fprintf(out, "cwd=%s\n", ::getcwd(cwd, sizeof cwd) ? cwd : "?");
        std::fclose(out);
        return 7;
    }
    // runtime: the runtime folder this process uses.
    if (mode == u"runtime") {
        Say(RuntimeFolder());
        return 0;
    }
    // sleep: stay until killed.
    if (mode == u"sleep")
        HoldUntilKilled();
    return 2;
}
