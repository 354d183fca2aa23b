/*
 * Keeps one log stream for the whole process, shared by the CLogFile objects through a counted
 * state. The first object opens the stream and the last one to go closes it; WriteLine converts
 * its line into a bounded UTF-8 buffer before it takes the lock, then writes, flushes and syncs
 * under it. LogLineText shortens overlong text by UTF-16 units, ToUtf8 by bytes, and both keep a
 * closing line end.
 */
#include "LogFile.h"

#include "platform/kernel/OwnerOnly.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// `lock` guards `stream` and `count`; `open` is atomic because IsOpen reads it without the lock.
struct LogState
{
    std::mutex lock;
    FILE *stream = nullptr;
    int count = 0;
    std::atomic<bool> open{false};
};

// Never destroyed: it outlives every thread that might still log at exit.
LogState &State()
{
    static LogState *state = new LogState;
    return *state;
}

// Expects a whole code point, so surrogates must be resolved first, as Utf8 does. U+00E9, for
// example, becomes the bytes C3 A9.
void AppendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string Utf8(QStringView text)
{
    std::string out;
    // Three bytes per unit are enough: a surrogate pair takes four bytes for its two units.
    out.reserve(size_t(text.size()) * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size()
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUtf8(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            // Half a pair has no UTF-8 form, so the replacement character stands in for it.
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

} // namespace

CLogFile::CLogFile(const QString &path)
{
    LogState &s = State();
    std::lock_guard guard(s.lock);
    // Only the step from 0 to 1 opens the log. If that object's path is empty or the opening
    // fails, later objects do not try again until the count has returned to 0.
    if (++s.count == 1 && !s.stream && !path.isEmpty()) {
        // The log is the user's alone (it names accounts and servers); the descriptor is not
        // handed to child processes.
        const int fd = OpenOwnerOnly(path, O_WRONLY | O_CREAT | O_APPEND);
        s.stream = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
        // A failed fdopen leaves the descriptor open, so it has to be closed here.
        if (fd >= 0 && !s.stream)
            ::close(fd);
        s.open = s.stream != nullptr;
    }
}

CLogFile::~CLogFile()
{
    LogState &s = State();
    std::lock_guard guard(s.lock);
    if (--s.count <= 0 && s.stream) {
        std::fclose(s.stream);
        s.stream = nullptr;
        s.open = false;
    }
}

bool CLogFile::IsOpen()
{
    return State().open;
}

int CLogFile::ToUtf8(QStringView text, char *buffer, int size)
{
    if (size <= 0)
        return 0;
    std::memset(buffer, 0, size_t(size));
    const std::string utf8 = Utf8(text);
    if (utf8.empty())
        return 0;
    // Holding back two bytes of the zeroed buffer keeps the result terminated, which WriteLine's
    // strlen relies on.
    const size_t room = size > 2 ? size_t(size - 2) : 0;
    if (utf8.size() <= room) {
        std::memcpy(buffer, utf8.data(), utf8.size());
        return int(utf8.size());
    }
    // Too long: cut before a continuation byte, and keep the line end.
    const bool lineEnd = utf8.size() >= 2 && utf8.compare(utf8.size() - 2, 2, "\r\n") == 0;
    // With size 10, `room` is 8. Five ASCII letters, a two-byte letter, one more letter and the
    // line end make 10 bytes: `cut` starts at 6, inside the two-byte letter, steps back to 5, and
    // the line end brings the result to 7.
    size_t cut = lineEnd && room >= 2 ? room - 2 : room;
    while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    std::memcpy(buffer, utf8.data(), cut);
    if (lineEnd && room >= 2) {
        std::memcpy(buffer + cut, "\r\n", 2);
        cut += 2;
    }
    return int(cut);
}

QString LogLineText(const QString &formatted)
{
    const qsizetype limit = CLogFile::kFormatUnits - 1;
    if (formatted.size() <= limit)
        return formatted;
    const bool lineEnd = formatted.endsWith(QLatin1String("\r\n"));
    // The line end's two units come out of the limit, so the text stays within it once they are
    // appended again.
    qsizetype cut = lineEnd ? limit - 2 : limit;
    // Never leave half of a surrogate pair behind.
    if (QChar::isHighSurrogate(formatted[cut - 1].unicode()))
        --cut;
    QString text = formatted.left(cut);
    if (lineEnd)
        text += QLatin1String("\r\n");
    return text;
}

void CLogFile::WriteLine(QStringView line)
{
    std::vector<char> buffer(kUtf8Bytes);
    if (ToUtf8(line, buffer.data(), kUtf8Bytes) == 0)
        std::strcpy(buffer.data(), "CodePage lost\r\n");
    // Up to the first zero byte, as a C string.
    const size_t length = std::strlen(buffer.data());

    LogState &s = State();
    std::lock_guard guard(s.lock);
    if (!s.stream)
        return;
    // Errors of writing are ignored: the log is diagnostics only.
    if (std::fwrite(buffer.data(), 1, length, s.stream) == length && std::fflush(s.stream) == 0)
        ::fdatasync(fileno(s.stream));
}

// lstat looks at the entry itself, so a folder or a link whose target is gone also counts.
bool FileExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
