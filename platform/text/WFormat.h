#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>

// One argument of a wide printf-style format. The conversion letter, not the C++ type,
// decides how an argument is printed, as with the Windows wide printf family:
// "%s" takes a (wide) string, "%d" a 32-bit int, "%I64d"/"%lld" a 64-bit one.
class WArg
{
public:
    enum Kind { Signed, Unsigned, Double, String, Null };

    WArg(int v)
        : m_kind(Signed)
        , m_int(v)
    {}
    WArg(long v)
        : m_kind(Signed)
        , m_int(v)
    {}
    WArg(long long v)
        : m_kind(Signed)
        , m_int(v)
    {}
    WArg(unsigned v)
        : m_kind(Unsigned)
        , m_int(static_cast<int64_t>(v))
    {}
    WArg(unsigned long v)
        : m_kind(Unsigned)
        , m_int(static_cast<int64_t>(v))
    {}
    WArg(unsigned long long v)
        : m_kind(Unsigned)
        , m_int(static_cast<int64_t>(v))
    {}
    WArg(short v)
        : m_kind(Signed)
        , m_int(v)
    {}
    WArg(unsigned short v)
        : m_kind(Unsigned)
        , m_int(v)
    {}
    WArg(char16_t v)
        : m_kind(Unsigned)
        , m_int(v)
    {}
    WArg(QChar v)
        : m_kind(Unsigned)
        , m_int(v.unicode())
    {}
    WArg(bool v)
        : m_kind(Signed)
        , m_int(v ? 1 : 0)
    {}
    WArg(double v)
        : m_kind(Double)
        , m_double(v)
    {}
    WArg(const QString &v)
        : m_kind(String)
        , m_str(v)
    {}
    WArg(QStringView v)
        : m_kind(String)
        , m_str(v)
    {}
    WArg(const char16_t *v)
        : m_kind(v ? String : Null)
        , m_str(v ? QStringView(v) : QStringView())
    {}
    // Narrow literals are taken as UTF-8.
    WArg(const char *v)
        : m_kind(v ? String : Null)
        , m_narrow(v)
    {}
    WArg(std::nullptr_t)
        : m_kind(Null)
    {}

    Kind kind() const { return m_kind; }
    int64_t integer() const { return m_kind == Double ? static_cast<int64_t>(m_double) : m_int; }
    double real() const { return m_kind == Double ? m_double : static_cast<double>(m_int); }
    QString text() const;

private:
    Kind m_kind;
    int64_t m_int = 0;
    double m_double = 0;
    QStringView m_str;
    const char *m_narrow = nullptr;
};

// Formats with the Windows wide printf dialect: flags "-+ #0", width and precision (also '*'),
// the size prefixes h, l, ll, I32, I64, w, and the conversions d i u x X o c C s S f e E g G p %.
// Missing arguments print as 0 or as the empty string; a string conversion of a number prints
// "(null)" instead of reading through it. maxUnits < 0 means no bound; otherwise the result is
// cut to at most maxUnits UTF-16 units.
QString WFormatList(QStringView format, std::initializer_list<WArg> args, qsizetype maxUnits = -1);

template<typename... Args>
QString wformat(QStringView format, const Args &...args)
{
    return WFormatList(format, {WArg(args)...});
}

template<typename... Args>
QString wformatN(qsizetype maxUnits, QStringView format, const Args &...args)
{
    return WFormatList(format, {WArg(args)...}, maxUnits);
}
