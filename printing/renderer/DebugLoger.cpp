#include "DebugLoger.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include <pwd.h>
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
    std::fflush(g_file);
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

// Cuts `bytes` to at most `max` bytes without splitting a UTF-8 sequence.
void CutUtf8(QByteArray &bytes, int max)
{
    if (bytes.size() <= max)
        return;
    int end = max;
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
}

} // namespace

CDebugLoger::CDebugLoger(const QString &path)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_instances++ != 0 || g_file || path.isEmpty())
        return;
    g_file = std::fopen(QFile::encodeName(path).constData(), "ae");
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
    char buffer[MaxMessage + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    QByteArray message(buffer, n < MaxMessage ? n : MaxMessage);
    if (n > MaxMessage)
        CutUtf8(message, MaxMessage);
    WriteLine(message);
}

void CDebugLoger::Write(const QString &message)
{
    QByteArray bytes = message.toUtf8();
    CutUtf8(bytes, MaxMessage);
    WriteLine(bytes);
}

void CDebugLoger::WriteLine(const QByteArray &message)
{
    // A message that is not UTF-8 (a path in another code page) cannot go into the file as it
    // stands; the line says so instead of writing bytes that break every reader.
    QStringDecoder check(QStringDecoder::Utf8);
    (void) check.decode(message);
    const QDateTime now = QDateTime::currentDateTime();
    QByteArray line;
    if (check.hasError()) {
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
