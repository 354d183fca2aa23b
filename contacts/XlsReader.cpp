#include "XlsReader.h"

#include <QDeadlineTimer>
#include <QFile>

#include <freexl.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A BIFF8 sheet has at most 65,536 rows and 256 columns; dimensions beyond them come from a
// damaged or crafted file. Each is capped on its own: a product alone lets 3.8 billion rows of
// no column through, and both processes would loop over them.
constexpr unsigned kMaxRows = 65536;
constexpr unsigned kMaxColumns = 256;
// Cells of one sheet taken at most from an untrusted file.
constexpr unsigned long long kMaxCells = 4'000'000;

bool DimensionsAcceptable(unsigned long long rows, unsigned long long columns)
{
    return rows <= kMaxRows && columns <= kMaxColumns && rows * columns <= kMaxCells;
}
// Bytes a child may send at most.
constexpr qsizetype kMaxOutput = 512 * 1024 * 1024;

std::atomic<int> g_timeLimit{30000};

} // namespace

// Present only in sanitizer builds (tests and fuzzing).
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

// In the child: a fault ends the child and nothing else. Handlers of the program (a fuzzer's
// crash report, a crash dialog) would act for the parent, which goes on.
void resetFaultHandlers()
{
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGPIPE})
        ::signal(sig, SIG_DFL);
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(nullptr);
}

// The child's side: plain C and FreeXL only, results written to `fd` as a sequence of
// length-prefixed byte strings.
class Writer
{
public:
    explicit Writer(int fd)
        : m_fd(fd)
    {}
    ~Writer() { flush(); }
    bool ok() const { return m_ok; }
    void number(unsigned v)
    {
        unsigned char b[4] = {static_cast<unsigned char>(v & 0xFF),
                              static_cast<unsigned char>((v >> 8) & 0xFF),
                              static_cast<unsigned char>((v >> 16) & 0xFF),
                              static_cast<unsigned char>((v >> 24) & 0xFF)};
        bytes(reinterpret_cast<const char *>(b), 4);
    }
    void text(const char *s)
    {
        const size_t n = s ? std::strlen(s) : 0;
        number(static_cast<unsigned>(n));
        bytes(s, n);
    }
    void bytes(const char *p, size_t n)
    {
        while (n > 0 && m_ok) {
            const size_t room = sizeof(m_buffer) - m_used;
            const size_t take = n < room ? n : room;
            std::memcpy(m_buffer + m_used, p, take);
            m_used += take;
            p += take;
            n -= take;
            if (m_used == sizeof(m_buffer))
                flush();
        }
    }
    void flush()
    {
        size_t done = 0;
        while (m_ok && done < m_used) {
            const ssize_t w = ::write(m_fd, m_buffer + done, m_used - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                m_ok = false;
            else
                done += static_cast<size_t>(w);
        }
        m_used = 0;
    }

private:
    int m_fd;
    bool m_ok = true;
    char m_buffer[65536];
    size_t m_used = 0;
};

void cellText(const FreeXL_CellValue &cell, char *out, size_t size, const char *&text)
{
    text = out;
    out[0] = '\0';
    switch (cell.type) {
    case FREEXL_CELL_INT:
        std::snprintf(out, size, "%d", cell.value.int_value);
        break;
    case FREEXL_CELL_DOUBLE:
        std::snprintf(out, size, "%.15g", cell.value.double_value);
        break;
    case FREEXL_CELL_DATE:
        if (cell.value.text_value)
            std::snprintf(out, size, "%.32s 00:00:00", cell.value.text_value);
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        text = cell.value.text_value ? cell.value.text_value : "";
        break;
    default:
        break;
    }
}

// In the child: the sheet names, or (sheet >= 0) the cells of that sheet. Returns the exit
// code.
int childRead(const char *path, int sheet, int fd)
{
    const void *handle = nullptr;
    if (freexl_open(path, &handle) != FREEXL_OK)
        return 2;
    Writer out(fd);
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count > 0xFFFF)
        return 3;
    if (sheet < 0) {
        out.number(count);
        for (unsigned int i = 0; i < count; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name)
                != FREEXL_OK)
                name = nullptr;
            out.text(name);
        }
    } else {
        if (static_cast<unsigned int>(sheet) >= count
            || freexl_select_active_worksheet(handle, static_cast<unsigned short>(sheet))
                   != FREEXL_OK)
            return 4;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK
            || !DimensionsAcceptable(rows, columns))
            return 5;
        out.number(rows);
        out.number(columns);
        char buffer[64];
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell{};
                const char *text = "";
                if (freexl_get_cell_value(handle, r, c, &cell) == FREEXL_OK)
                    cellText(cell, buffer, sizeof buffer, text);
                out.text(text);
            }
        }
    }
    out.flush();
    freexl_close(handle);
    return out.ok() ? 0 : 6;
}

// Runs childRead in a child process and collects what it writes; false when the child fails,
// crashes or overruns the time limit.
bool runChild(const QString &path, int sheet, QByteArray &output)
{
    output.clear();
    const std::string file = QFile::encodeName(path).toStdString();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        resetFaultHandlers();
        // What FreeXL's faults make the sanitizers or the C library print is of no use to
        // the user; the parent only sees that the read failed.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0)
            ::dup2(null, STDERR_FILENO);
        ::_exit(childRead(file.c_str(), sheet, fds[1]));
    }
    ::close(fds[1]);
    QDeadlineTimer deadline(g_timeLimit.load());
    bool complete = false;
    char buffer[65536];
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, left < 0 ? -1 : static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            complete = n == 0;
            break;
        }
        if (output.size() + n > kMaxOutput)
            break;
        output.append(buffer, n);
    }
    ::close(fds[0]);
    if (!complete)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return complete && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_bytes(bytes)
    {}
    bool number(quint32 &v)
    {
        if (m_bytes.size() - m_pos < 4)
            return false;
        const auto *p = reinterpret_cast<const unsigned char *>(m_bytes.constData() + m_pos);
        v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<quint32>(p[3]) << 24);
        m_pos += 4;
        return true;
    }
    bool text(QString &s)
    {
        quint32 n = 0;
        if (!number(n) || m_bytes.size() - m_pos < static_cast<qsizetype>(n))
            return false;
        s = QString::fromUtf8(m_bytes.constData() + m_pos, static_cast<qsizetype>(n));
        m_pos += n;
        return true;
    }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

void CXlsReader::SetTimeLimit(int milliseconds)
{
    g_timeLimit.store(milliseconds);
}

void CXlsReader::Close()
{
    m_path.clear();
    m_sheetNames.clear();
}

bool CXlsReader::Open(const QString &path)
{
    Close();
    QByteArray output;
    if (!runChild(path, -1, output))
        return false;
    Reader in(output);
    quint32 count = 0;
    if (!in.number(count))
        return false;
    QStringList names;
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        if (!in.text(name))
            return false;
        names.append(name);
    }
    if (!in.atEnd())
        return false;
    m_path = path;
    m_sheetNames = names;
    return true;
}

bool CXlsReader::ReadSheet(int index, std::vector<QStringList> &rows)
{
    rows.clear();
    if (m_path.isEmpty() || index < 0 || index >= m_sheetNames.size())
        return false;
    QByteArray output;
    if (!runChild(m_path, index, output))
        return false;
    Reader in(output);
    quint32 rowCount = 0, columnCount = 0;
    // The child's answer is checked as if it came from the file: the loop below runs once
    // per row even when no row holds a column.
    if (!in.number(rowCount) || !in.number(columnCount)
        || !DimensionsAcceptable(rowCount, columnCount))
        return false;
    for (quint32 r = 0; r < rowCount; ++r) {
        QStringList line(columnCount);
        bool any = false;
        for (quint32 c = 0; c < columnCount; ++c) {
            if (!in.text(line[c])) {
                rows.clear();
                return false;
            }
            any = any || !line[c].isEmpty();
        }
        if (any)
            rows.push_back(std::move(line));
    }
    if (!in.atEnd()) {
        rows.clear();
        return false;
    }
    return true;
}
