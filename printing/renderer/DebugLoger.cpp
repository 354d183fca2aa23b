#include "DebugLoger.h"

#include "platform/kernel/OwnerOnly.h"

#include <QByteArray>
#include <QDateTime>
#include <QLatin1StringView>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// All of it under one lock, taken for counting as well: a constructor racing the last
// destructor then either finds the file open or opens it anew, never a half-closed one.
std::mutex g_lock;
int g_instances = 0;
int g_fd = -1;

// Each line goes to the kernel in one write, unbuffered: a job that is killed or crashes
// leaves every line it wrote. Only a machine that goes down loses what the kernel held; the
// file is synced when the last logger closes it at the end of the job or the process.
void PutLocked(const char *text, qsizetype size, bool sync)
{
    if (g_fd < 0)
        return;
    while (size > 0) {
        const ssize_t n = ::write(g_fd, text, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text += n;
        size -= n;
    }
    if (sync)
        ::fdatasync(g_fd);
}

QByteArray SessionField()
{
    const pid_t sid = getsid(0);
    return sid < 0 ? "ERR" + QByteArray::number(errno) : QByteArray::number(sid);
}

const char *NativeArch()
{
    utsname name{};
    if (uname(&name) != 0)
        return "x86";
    const QByteArray machine(name.machine);
    return machine == "x86_64" || machine == "aarch64" ? "x64" : "x86";
}

QByteArray UserName()
{
    const passwd *pw = getpwuid(geteuid());
    return pw && pw->pw_name ? QByteArray(pw->pw_name) : QByteArray();
}

// -1 when `bytes` is not well-formed UTF-8 (a stray continuation byte, an overlong form, a
// surrogate, anything beyond U+10FFFF); else how many bytes hold its first `units` UTF-16
// units, never half of a character.
qsizetype Utf8Cut(const char *bytes, qsizetype n, int units)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    qsizetype cut = -1;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int extra;
        uint32_t cp;
        if (c < 0x80) {
            extra = 0;
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return -1;
        }
        if (i + extra >= n)
            return -1;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return -1;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return -1;
        units -= extra == 3 ? 2 : 1;
        if (units < 0 && cut < 0)
            cut = i;
        i += extra + 1;
    }
    return cut < 0 ? n : cut;
}

} // namespace

CDebugLoger::CDebugLoger(const QString &path)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_instances++ != 0 || g_fd >= 0 || path.isEmpty())
        return;
    // Never through a link, and only into a regular file of one name: a log beside a program
    // that root runs must not let the folder's owner point root's writes elsewhere. The log
    // names the account and its folders: it is the owner's alone, as an older one becomes.
    const int fd = OpenOwnerOnly(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        return;
    }
    g_fd = fd;
    static const char start[] = "#DBGLOG+++\r\n";
    PutLocked(start, sizeof start - 1, false);
}

CDebugLoger::~CDebugLoger()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (--g_instances != 0 || g_fd < 0)
        return;
    static const char end[] = "#DBGLOG---\r\n";
    PutLocked(end, sizeof end - 1, true);
    ::close(g_fd);
    g_fd = -1;
}

void CDebugLoger::WriteLog(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char *message = nullptr;
    const int n = ::vasprintf(&message, format, args);
    va_end(args);
    if (n < 0)
        return;
    WriteLine(message, n);
    std::free(message);
}

void CDebugLoger::Write(const QString &message)
{
    const QByteArray bytes = message.toUtf8();
    WriteLine(bytes.constData(), bytes.size());
}

void CDebugLoger::WriteLine(const char *message, qsizetype size)
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_fd < 0)
            return;
    }
    // A message that is not UTF-8 (a path in another code page) cannot go into the file as it
    // stands; the line says so instead of writing bytes that break every reader. A longer one
    // is cut; the cut took the line end with it, and the line keeps one, so the next starts
    // afresh.
    const qsizetype keep = Utf8Cut(message, size, MaxMessage);
    QByteArray line;
    if (keep < 0) {
        line = "CodePage lost\r\n";
    } else {
        const QDateTime now = QDateTime::currentDateTime();
        const QByteArray session = SessionField();
        char head[256];
        const int headSize = std::snprintf(
            head,
            sizeof head,
            "[%s / U:\"%s\" / S:%s / P:%08X / T:%08X / WTS:%s CON:%d OS:%s VER:%s] ",
            now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1().constData(),
            UserName().left(128).constData(),
            session.constData(),
            static_cast<unsigned>(getpid()),
            static_cast<unsigned>(gettid()),
            session.constData(),
            0,
            NativeArch(),
            sizeof(void *) == 8 ? "x64" : "x86");
        line.reserve(std::min<qsizetype>(headSize, sizeof head - 1) + keep + 2);
        line.append(head).append(message, keep);
        if (keep < size)
            line.append("\r\n");
    }
    std::lock_guard<std::mutex> lock(g_lock);
    PutLocked(line.constData(), line.size(), false);
}
