/*
 * Builds the list of time zones offered for the server and finds the one the server reports.
 * System reduces the IANA zones to one item per Windows name, with its bias, display text and
 * fingerprint; Find compares the server's two numbers with these. No method changes the items
 * after construction, so an index from Find fits Items().
 */
#include "TimeZoneList.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace {

// Built once, on the first call. Entry i is byte i pushed through eight shift steps, which lets
// Crc32Bzip2 take a whole byte at a time; entry 1 is 0x04C11DB7.
const std::array<uint32_t, 256> &Table()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

} // namespace

uint32_t CTimeZoneList::Crc32Bzip2(const char *data, size_t size)
{
    const auto &table = Table();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ uint8_t(data[i])) & 0xFF];
    return ~crc;
}

uint32_t CTimeZoneList::Fingerprint(const QString &keyName)
{
    // The bytes are split by hand, low one first, so the result does not depend on the machine's
    // byte order: "C" gives 0x43, 0x00.
    QByteArray bytes;
    bytes.reserve(keyName.size() * 2);
    for (const QChar c : keyName) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return Crc32Bzip2(bytes.constData(), size_t(bytes.size()));
}

QString CTimeZoneList::DisplayName(int32_t bias, const QString &keyName)
{
    const int offset = -bias;
    const QChar sign = offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    // The sign is taken off before dividing, or hours and minutes would both carry it: a bias of
    // 210 gives "(UTC-03:30)".
    const int minutes = std::abs(offset);
    return QStringLiteral("(UTC%1%2:%3) %4")
        .arg(sign)
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .arg(keyName);
}

CTimeZoneList::CTimeZoneList(std::vector<TimeZoneItem> items)
    : m_items(std::move(items))
{}

CTimeZoneList CTimeZoneList::System()
{
    std::vector<TimeZoneItem> items;
    QSet<QByteArray> seen;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QByteArray &iana : QTimeZone::availableTimeZoneIds()) {
        const QByteArray windows = QTimeZone::ianaIdToWindowsId(iana);
        // Many cities share one Windows name, and some zones have none.
        if (windows.isEmpty() || seen.contains(windows))
            continue;
        seen.insert(windows);
        // The zone's own representative, so that every name gets the same offset whichever
        // city came first.
        const QTimeZone zone(QTimeZone::windowsIdToDefaultIanaId(windows));
        if (!zone.isValid())
            continue;
        TimeZoneItem item;
        item.keyName = QString::fromLatin1(windows);
        // Qt gives seconds east of UTC without daylight saving: 28800 becomes -480.
        item.bias = -zone.standardTimeOffset(now) / 60;
        item.display = DisplayName(item.bias, item.keyName);
        item.fingerprint = Fingerprint(item.keyName);
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [](const TimeZoneItem &a, const TimeZoneItem &b) {
        return a.keyName.compare(b.keyName, Qt::CaseInsensitive) < 0;
    });
    return CTimeZoneList(std::move(items));
}

int CTimeZoneList::Find(int32_t bias, uint32_t fingerprint) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].bias == bias && m_items[i].fingerprint == fingerprint)
            return int(i);
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].bias == bias)
            return int(i);
    }
    return -1;
}
