/*
 * Converts text between UTF-16 and the code page of a language by way of iconv. The language-based
 * functions look up a code-page name in one table and hand it to EncodeCodePage or DecodeCodePage,
 * which open a converter for that one call and run the shared replacement loop. ToAnsiBuffer has a
 * loop of its own, since it stops at the first character it cannot convert instead of replacing
 * it. The stored user language is separate state: the conversions use the language they are passed
 * and do not consult it.
 */
#include "CodePage.h"

#include <QLocale>

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

struct Pages
{
    int language;
    const char *ansi;
    const char *oem;
};

// The East Asian code pages are their own OEM code pages.
constexpr Pages kPages[] = {
    {1033, "CP1252", "CP437"},
    {3082, "CP1252", "CP437"},
    {1049, "CP1251", "CP866"},
    {2052, "CP936", "CP936"},
    {1028, "CP950", "CP950"},
    {1041, "CP932", "CP932"},
    {1042, "CP949", "CP949"},
};

// Falls back to the first row, so the 1033 entry must stay at the head of the table.
const Pages &pagesOf(int language)
{
    for (const Pages &p : kPages) {
        if (p.language == language)
            return p;
    }
    return kPages[0];
}

// Owns one iconv descriptor and closes it on destruction. Opening may fail, for instance on an
// unknown code-page name, so callers check valid() before use.
class Iconv
{
public:
    Iconv(const char *to, const char *from)
        : m_cd(iconv_open(to, from))
    {}
    ~Iconv()
    {
        if (valid())
            iconv_close(m_cd);
    }
    // A copy would close the same descriptor a second time.
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Runs iconv over `in`; an input sequence it cannot convert is skipped by `skip` bytes and
// replaced by `replacement` in the output.
QByteArray convert(
    const Iconv &cd, QByteArrayView in, int skip, QByteArrayView replacement, bool surrogatePairs)
{
    QByteArray out;
    if (!cd.valid())
        return out;
    // Two output bytes per input byte suit a single-byte page decoded to UTF-16; anything longer
    // is handled by the growth below.
    out.resize(in.size() * 2 + 16);
    char *src = const_cast<char *>(in.data());
    size_t srcLeft = static_cast<size_t>(in.size());
    size_t used = 0;
    while (srcLeft > 0) {
        char *dst = out.data() + used;
        size_t dstLeft = static_cast<size_t>(out.size()) - used;
        const size_t r = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
        used = static_cast<size_t>(dst - out.data());
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            // iconv has moved src and srcLeft past what it converted, so the next pass goes on
            // from there; dst is computed afresh because resizing may move the buffer.
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: replace the offending unit and go on.
        size_t step = static_cast<size_t>(skip);
        // An unmappable pair counts as one character: U+1F600 arrives as D83D DE00, so four bytes
        // are skipped and one "?" is written, where a lone surrogate skips two.
        if (surrogatePairs && srcLeft >= 4) {
            const auto *u = reinterpret_cast<const unsigned char *>(src);
            const unsigned hi = u[0] | (u[1] << 8);
            const unsigned lo = u[2] | (u[3] << 8);
            if (hi >= 0xD800 && hi < 0xDC00 && lo >= 0xDC00 && lo < 0xE000)
                step = 4;
        }
        // srcLeft is unsigned, so a step larger than it would wrap it around.
        step = qMin(step, srcLeft);
        src += step;
        srcLeft -= step;
        if (static_cast<size_t>(out.size()) - used < static_cast<size_t>(replacement.size()) + 16)
            out.resize(out.size() * 2 + 16);
        memcpy(out.data() + used, replacement.data(), static_cast<size_t>(replacement.size()));
        used += static_cast<size_t>(replacement.size());
    }
    // Flush any shift state.
    char *dst = out.data() + used;
    size_t dstLeft = static_cast<size_t>(out.size()) - used;
    iconv(cd.get(), nullptr, nullptr, &dst, &dstLeft);
    used = static_cast<size_t>(dst - out.data());
    out.resize(static_cast<qsizetype>(used));
    return out;
}

std::atomic<int> g_userLanguage{1033};

} // namespace

int UserLanguage()
{
    return g_userLanguage;
}

void SetUserLanguage(int language)
{
    g_userLanguage = language;
}

int SystemLanguage()
{
    const QLocale locale = QLocale::system();
    switch (locale.language()) {
    case QLocale::Chinese:
        // Territory or script can each select 1028; other Chinese locales get 2052.
        return locale.territory() == QLocale::Taiwan || locale.territory() == QLocale::HongKong
                       || locale.script() == QLocale::TraditionalChineseScript
                   ? 1028
                   : 2052;
    case QLocale::Japanese:
        return 1041;
    case QLocale::Korean:
        return 1042;
    case QLocale::Russian:
        return 1049;
    case QLocale::Spanish:
        return 3082;
    default:
        return 1033;
    }
}

QByteArray ToAnsiBuffer(QStringView text, int userLanguage, qsizetype maxBytes)
{
    QByteArray out(maxBytes, '\0');
    const Iconv cd(AnsiCodePageName(userLanguage), "UTF-16LE");
    if (!cd.valid())
        return out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype units = (text[i].isHighSurrogate() && i + 1 < text.size()
                                 && text[i + 1].isLowSurrogate())
                                    ? 2
                                    : 1;
        if (text[i].unicode() == 0)
            break;
        char *src = const_cast<char *>(reinterpret_cast<const char *>(text.utf16() + i));
        size_t srcLeft = size_t(units) * 2;
        char buf[8];
        char *dst = buf;
        size_t dstLeft = sizeof buf;
        if (iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)
            || srcLeft != 0)
            break;
        const qsizetype n = qsizetype(dst - buf);
        // A character goes in whole or not at all: with CP932 and maxBytes 3, a second two-byte
        // character would need 4 bytes, so it is left out and the third byte stays zero. Text that
        // fills the buffer exactly has no zero after it.
        if (used + n > maxBytes)
            break;
        memcpy(out.data() + used, buf, size_t(n));
        used += n;
        i += units;
    }
    return out;
}

const char *AnsiCodePageName(int userLanguage)
{
    return pagesOf(userLanguage).ansi;
}

const char *OemCodePageName(int userLanguage)
{
    return pagesOf(userLanguage).oem;
}

QByteArray EncodeCodePage(QStringView text, const char *codePage)
{
    const Iconv cd(codePage, "UTF-16LE");
    const QByteArrayView in(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return convert(cd, in, 2, "?", true);
}

QString DecodeCodePage(QByteArrayView bytes, const char *codePage)
{
    // Naming the byte order keeps iconv from writing a byte-order mark in front of the text.
    const Iconv cd("UTF-16LE", codePage);
    const QByteArray out = convert(cd, bytes, 1, "\xFD\xFF", false);
    return QString(reinterpret_cast<const QChar *>(out.constData()), out.size() / 2);
}

QByteArray ToAnsi(QStringView text, int userLanguage)
{
    return EncodeCodePage(text, AnsiCodePageName(userLanguage));
}

QString FromAnsi(QByteArrayView bytes, int userLanguage)
{
    return DecodeCodePage(bytes, AnsiCodePageName(userLanguage));
}

QByteArray ToOem(QStringView text, int userLanguage)
{
    return EncodeCodePage(text, OemCodePageName(userLanguage));
}

QString FromOem(QByteArrayView bytes, int userLanguage)
{
    return DecodeCodePage(bytes, OemCodePageName(userLanguage));
}
