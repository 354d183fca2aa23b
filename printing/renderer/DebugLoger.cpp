#include "DebugLoger.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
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
FILE *g_file = nullptr;

void PutLocked(const char *text)
{
    if (!g_file)
        return;
    std::fputs(text, g_file);
    // Committed at once: the lines before a crash of the printing program are the ones wanted.
    std::fflush(g_file);
    ::fsync(::fileno(g_file));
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

// Whether `bytes` is well-formed UTF-8 (no stray continuation byte, no overlong form, no
// surrogate, nothing beyond U+10FFFF).
bool IsUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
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
            return false;
        }
        if (i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace

CDebugLoger::CDebugLoger(const QString &path)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_instances++ != 0 || g_file || path.isEmpty())
        return;
    // Never through a link, and only into a regular file of one name: a log beside a program
    // that root runs must not let the folder's owner point root's writes elsewhere.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                          0644);
    if (fd < 0)
        return;
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1
        || !(g_file = ::fdopen(fd, "a"))) {
        ::close(fd);
        return;
    }
    PutLocked("#DBGLOG+++\r\n");
}

CDebugLoger::~CDebugLoger()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (--g_instances != 0 || !g_file)
        return;
    PutLocked("#DBGLOG---\r\n");
    std::fclose(g_file);
    g_file = nullptr;
}

void CDebugLoger::WriteLog(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    QByteArray message(n + 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, again);
    va_end(again);
    message.truncate(n);
    // Bytes that are not UTF-8 are not cut: the line says "CodePage lost" instead.
    if (IsUtf8(message))
        Write(QString::fromUtf8(message));
    else
        WriteLine(message);
}

void CDebugLoger::Write(const QString &message)
{
    if (message.size() <= MaxMessage) {
        WriteLine(message.toUtf8());
        return;
    }
    // Cut at a character, never between the halves of one; the cut took the line end with
    // it, and the line keeps one, so the next starts afresh.
    qsizetype keep = MaxMessage;
    if (message.at(keep - 1).isHighSurrogate())
        --keep;
    WriteLine(message.left(keep).toUtf8() + "\r\n");
}

void CDebugLoger::WriteLine(const QByteArray &message)
{
    // A message that is not UTF-8 (a path in another code page) cannot go into the file as it
    // stands; the line says so instead of writing bytes that break every reader.
    const QDateTime now = QDateTime::currentDateTime();
    QByteArray line;
    if (!IsUtf8(message)) {
        line = "CodePage lost\r\n";
    } else {
        char head[256];
        std::snprintf(head,
                      sizeof head,
                      "[%s / U:\"%s\" / S:%s / P:%08X / T:%08X / WTS:%s CON:%d OS:%s VER:%s] ",
                      now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1().constData(),
                      UserName().left(128).constData(),
                      SessionField().constData(),
                      static_cast<unsigned>(getpid()),
                      static_cast<unsigned>(gettid()),
                      SessionField().constData(),
                      0,
                      NativeArch(),
                      sizeof(void *) == 8 ? "x64" : "x86");
        line = head + message;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    PutLocked(line.constData());
}
