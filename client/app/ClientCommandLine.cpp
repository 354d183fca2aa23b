/*
 * Turns the raw command line and the show command into a lower-case text for keyword tests and a
 * window handle. The same handle serves one of two uses, chosen by whether the client started
 * minimized.
 */
#include "ClientCommandLine.h"

#include <climits>

CClientCommandLine::CClientCommandLine(const QString &rawLine, int showCmd)
    : m_lower(rawLine.toLower())
    , m_showCmd(showCmd)
    , m_handle(StrictHandle(rawLine))
{}

HWND CClientCommandLine::ClientReadyTarget() const
{
    return StartedMinimized() ? HWND(m_handle) : 0;
}

bool CClientCommandLine::SendsViewerFax() const
{
    return !StartedMinimized() && m_handle != 0;
}

long CClientCommandLine::WToL(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Clamping after each digit keeps a long run of digits from overflowing. "4294967296" ends
        // as 2147483647, and with a minus sign as -2147483648.
        if (value > 0x80000000LL)
            value = 0x80000000LL;
    }
    if (negative)
        return long(-value);
    return long(value > INT_MAX ? INT_MAX : value);
}

int CClientCommandLine::StrictHandle(const QString &text)
{
    // INT_MAX has ten digits, so longer texts cannot fit, even with leading zeros. "2147483648"
    // passes here but fails the range check below and gives 0.
    if (text.isEmpty() || text.size() > 10)
        return 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    const long long value = text.toLongLong();
    return value > 0 && value <= INT_MAX ? int(value) : 0;
}

int CClientCommandLine::ShowCmdFromEnvironment(const QByteArray &value)
{
    bool ok = false;
    const int showCmd = value.trimmed().toInt(&ok);
    // "2" gives 2, while "-1" and "abc" give 1.
    return ok && showCmd >= 0 ? showCmd : 1;
}
