// Skelvin: prints the announcements that fax servers send on the LAN, one line each.

#include "utilities/finder/ServerFinder.h"

#include "platform/kernel/ProgramFolder.h"
#include "platform/kernel/ProgramUsage.h"
#include "platform/text/CodePage.h"
#include "platform/ui/StringTable.h"

#include <QCoreApplication>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// One key press: raw mode on a terminal (no Enter needed), else one byte of input; end of
// input counts as the key.
void waitForKey()
{
    std::fflush(stdout);
    termios saved{};
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios raw = saved;
        raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        char c;
        (void) !::read(STDIN_FILENO, &c, 1);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        return;
    }
    (void) std::getchar();
}

} // namespace

namespace {

constexpr char kUsage[] = "Usage: Skelvin\n"
                          "\n"
                          "Prints the announcements that Orvane fax servers send on the local "
                          "network (UDP port 5077),\n"
                          "one line each, until its terminal closes.\n"
                          "\n"
                          "  --help      prints this and ends\n";

} // namespace

int main(int argc, char *argv[])
{
    if (CProgramUsage::PrintWhenAsked(argc, argv, kUsage))
        return 0;
    QCoreApplication app(argc, argv);
    SetUserLanguage(SystemLanguage());
    LoadAppStrings(InstallFolder(), QStringLiteral("Skelvin"), UserLanguage());
    CServerFinder finder(
        [](const QByteArray &text) {
            std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
            std::fflush(stdout);
        },
        waitForKey);
    return finder.Run();
}
