/*
 * Expands a printf-style format into a QString. WFormatList walks the format once; for each
 * conversion it fills a fresh Spec with flags, width, precision and size, then takes arguments
 * from ArgReader strictly in order, a "*" width or precision before the value itself. Integers,
 * characters and strings are laid out here through pad(), while reals go to snprintf. The
 * argument's own kind does not steer the parsing, so a mismatched argument yields a converted
 * number or "(null)".
 */
#include "WFormat.h"

#include <cstdio>

QString WArg::text() const
{
    // m_narrow is set only by the const char * constructor, so a null one means the text is in
    // m_str. That is a view: the string it was built from must outlive the call.
    if (m_kind == String)
        return m_narrow ? QString::fromUtf8(m_narrow) : m_str.toString();
    return QStringLiteral("(null)");
}

namespace {

struct Spec
{
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: "%.0d" prints nothing for the value
    // 0.
    int precision = -1;
    bool wide64 = false;
};

class ArgReader
{
public:
    ArgReader(const WArg *begin, const WArg *end)
        : m_it(begin)
        , m_end(end)
    {}
    // Null once the arguments run out; the callers turn that into 0 or an empty string.
    const WArg *next() { return m_it == m_end ? nullptr : m_it++; }

private:
    const WArg *m_it;
    const WArg *m_end;
};

QString digits(uint64_t value, int base, bool upper)
{
    if (value == 0)
        return QStringLiteral("0");
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come out lowest first and are reversed below; 65 slots exceed the 22 that the longest
    // case here, 64 bits in octal, needs.
    char buf[65];
    int n = 0;
    while (value) {
        buf[n++] = set[value % base];
        value /= base;
    }
    QString out;
    out.reserve(n);
    while (n)
        out.append(QLatin1Char(buf[--n]));
    return out;
}

// Pads `body` (with `prefix` kept in front of zero padding) to the field width.
QString pad(const Spec &s, const QString &prefix, QString body, bool zeroAllowed)
{
    const qsizetype len = prefix.size() + body.size();
    if (len >= s.width)
        return prefix + body;
    const qsizetype fill = s.width - len;
    // Left alignment is tested first and so overrides the zero flag. With "%05d" and -42, the
    // prefix "-" and two digits leave a fill of 2, giving "-0042".
    if (s.left)
        return prefix + body + QString(fill, QLatin1Char(' '));
    if (s.zero && zeroAllowed)
        return prefix + QString(fill, QLatin1Char('0')) + body;
    return QString(fill, QLatin1Char(' ')) + prefix + body;
}

QString formatInteger(const Spec &s, QChar conv, const WArg *arg)
{
    const int64_t raw = arg ? arg->integer() : 0;
    QString prefix;
    QString body;
    if (conv == QLatin1Char('d') || conv == QLatin1Char('i')) {
        // Without a 64-bit size only the low 32 bits count, so 4294967295 prints as -1 with "%d".
        const int64_t v = s.wide64 ? raw : static_cast<int32_t>(static_cast<uint32_t>(raw));
        // Subtracting in unsigned arithmetic also gives the right magnitude for the smallest
        // int64_t, whose signed negation would overflow.
        const uint64_t mag = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : uint64_t(v);
        body = digits(mag, 10, false);
        if (v < 0)
            prefix = QStringLiteral("-");
        else if (s.plus)
            prefix = QStringLiteral("+");
        else if (s.space)
            prefix = QStringLiteral(" ");
    } else {
        const uint64_t v = s.wide64 ? static_cast<uint64_t>(raw)
                                    : static_cast<uint64_t>(static_cast<uint32_t>(raw));
        const char c = char(conv.unicode());
        const int base = (c == 'o') ? 8 : (c == 'u') ? 10 : 16;
        body = digits(v, base, c == 'X');
        // The octal "0" goes into the body, not the prefix, so it counts toward the precision:
        // "%#.3o" of 8 gives "010", not "0010".
        if (s.alt && v != 0) {
            if (c == 'x')
                prefix = QStringLiteral("0x");
            else if (c == 'X')
                prefix = QStringLiteral("0X");
            else if (c == 'o')
                body.prepend(QLatin1Char('0'));
        }
    }
    if (s.precision >= 0) {
        if (s.precision == 0 && body == QLatin1String("0"))
            body.clear();
        if (body.size() < s.precision)
            body.prepend(QString(s.precision - body.size(), QLatin1Char('0')));
    }
    // A given precision turns off zero padding: "%05.2d" of 7 gives three spaces and "07".
    return pad(s, prefix, body, s.precision < 0);
}

QString formatReal(const Spec &s, QChar conv, const WArg *arg)
{
    const double v = arg ? arg->real() : 0.0;
    char fmt[32];
    int n = 0;
    fmt[n++] = '%';
    if (s.left)
        fmt[n++] = '-';
    if (s.plus)
        fmt[n++] = '+';
    if (s.space)
        fmt[n++] = ' ';
    if (s.alt)
        fmt[n++] = '#';
    if (s.zero)
        fmt[n++] = '0';
    fmt[n++] = '*';
    fmt[n++] = '.';
    fmt[n++] = '*';
    fmt[n++] = char(conv.unicode());
    fmt[n] = 0;
    char buf[512];
    // These limits keep the output within buf: the longest double has 309 digits before the point,
    // and with a sign, the point and 100 decimals that makes 411 characters.
    const int width = s.width > 400 ? 400 : s.width;
    const int precision = s.precision < 0 ? 6 : (s.precision > 100 ? 100 : s.precision);
    std::snprintf(buf, sizeof buf, fmt, width, precision, v);
    return QString::fromLatin1(buf);
}

} // namespace

QString WFormatList(QStringView format, std::initializer_list<WArg> args, qsizetype maxUnits)
{
    ArgReader reader(args.begin(), args.end());
    QString out;
    out.reserve(format.size() + 16);
    const qsizetype n = format.size();
    qsizetype i = 0;
    // Checked between steps only, so one conversion can overshoot the bound; the truncation at the
    // end cuts that off.
    auto bounded = [&] { return maxUnits >= 0 && out.size() >= maxUnits; };

    while (i < n && !bounded()) {
        const QChar ch = format[i++];
        if (ch != QLatin1Char('%')) {
            out.append(ch);
            continue;
        }
        if (i >= n)
            break;
        Spec s;
        // Flags.
        for (; i < n; ++i) {
            const QChar f = format[i];
            if (f == QLatin1Char('-'))
                s.left = true;
            else if (f == QLatin1Char('+'))
                s.plus = true;
            else if (f == QLatin1Char(' '))
                s.space = true;
            else if (f == QLatin1Char('#'))
                s.alt = true;
            else if (f == QLatin1Char('0'))
                s.zero = true;
            else
                break;
        }
        // Width, bounded so that a hostile format cannot ask for gigabytes.
        constexpr int kMaxField = 1 << 16;
        if (i < n && format[i] == QLatin1Char('*')) {
            const WArg *a = reader.next();
            int w = a ? static_cast<int>(a->integer()) : 0;
            if (w < 0) {
                s.left = true;
                w = -w;
            }
            s.width = qMin(w, kMaxField);
            ++i;
        } else {
            // The ASCII test is needed because isDigit() also accepts digits of other scripts.
            // Capping at each step keeps the next multiplication within int.
            while (i < n && format[i].isDigit() && format[i].unicode() < 128) {
                s.width = qMin(s.width * 10 + (format[i].unicode() - '0'), kMaxField);
                ++i;
            }
        }
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            s.precision = 0;
            if (i < n && format[i] == QLatin1Char('*')) {
                const WArg *a = reader.next();
                const int p = a ? static_cast<int>(a->integer()) : 0;
                // A negative "*" precision counts as none given.
                s.precision = p < 0 ? -1 : qMin(p, kMaxField);
                ++i;
            } else {
                while (i < n && format[i].isDigit() && format[i].unicode() < 128) {
                    s.precision = qMin(s.precision * 10 + (format[i].unicode() - '0'), kMaxField);
                    ++i;
                }
            }
        }
        // Size prefixes.
        if (i + 2 < n && format[i] == QLatin1Char('I') && format[i + 1] == QLatin1Char('6')
            && format[i + 2] == QLatin1Char('4')) {
            s.wide64 = true;
            i += 3;
        } else if (i + 2 < n && format[i] == QLatin1Char('I') && format[i + 1] == QLatin1Char('3')
                   && format[i + 2] == QLatin1Char('2')) {
            i += 3;
        } else if (i + 1 < n && format[i] == QLatin1Char('l') && format[i + 1] == QLatin1Char('l')) {
            s.wide64 = true;
            i += 2;
        } else if (i < n
                   && (format[i] == QLatin1Char('l') || format[i] == QLatin1Char('h')
                       || format[i] == QLatin1Char('w') || format[i] == QLatin1Char('L'))) {
            // These prefixes are skipped without effect, so "%hd" still prints the full 32-bit
            // value.
            ++i;
        }
        if (i >= n)
            break;
        const QChar conv = format[i++];
        switch (conv.unicode()) {
        case '%':
            out.append(QLatin1Char('%'));
            break;
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            out.append(formatInteger(s, conv, reader.next()));
            break;
        case 'p': {
            // A fresh Spec drops any flags and width written in the format: 0x1234 prints as
            // 0000000000001234.
            Spec p;
            p.wide64 = true;
            p.precision = 16;
            out.append(formatInteger(p, QLatin1Char('X'), reader.next()));
            break;
        }
        case 'c':
        case 'C': {
            const WArg *a = reader.next();
            const QChar c(static_cast<char16_t>(a ? a->integer() : 0));
            out.append(pad(s, QString(), QString(c), false));
            break;
        }
        case 's':
        case 'S': {
            const WArg *a = reader.next();
            QString text = a ? a->text() : QString();
            // Cut before padding, so "%5.2s" of "abc" gives three spaces and "ab".
            if (s.precision >= 0 && text.size() > s.precision)
                text.truncate(s.precision);
            out.append(pad(s, QString(), text, false));
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            out.append(formatReal(s, conv, reader.next()));
            break;
        case 'n':
            // The argument is still consumed so that later conversions keep their places.
            reader.next(); // never written through
            break;
        default:
            // An unknown conversion is printed as written.
            out.append(QLatin1Char('%'));
            out.append(conv);
            break;
        }
    }
    if (maxUnits >= 0 && out.size() > maxUnits)
        out.truncate(maxUnits);
    return out;
}
