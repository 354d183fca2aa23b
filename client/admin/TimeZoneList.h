#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One time zone of the date and time dialog's list.
struct TimeZoneItem
{
    int32_t bias = 0;         // minutes, UTC = local standard time + bias
    QString display;          // "(UTC+08:00) China Standard Time"
    QString keyName;          // the zone's Windows name, "China Standard Time"
    uint32_t fingerprint = 0; // CRC-32/BZIP2 of keyName as UTF-16LE
};

// The time zones the server's caller-id clock can be set to, under their Windows names (the
// server stores a zone as its bias and the fingerprint of that name). Built from the system's
// zone data through Qt's Windows-name mapping, sorted by name without regard to case.
class CTimeZoneList
{
public:
    // The zones known to this system.
    static CTimeZoneList System();
    explicit CTimeZoneList(std::vector<TimeZoneItem> items = {});

    const std::vector<TimeZoneItem> &Items() const { return m_items; }

    // The item for the server's zone: the first whose bias and fingerprint match, else the
    // first with the bias; -1 when none has it (the selection then stays as it is).
    int Find(int32_t bias, uint32_t fingerprint) const;

    // CRC-32/BZIP2: polynomial 0x04C11DB7 most significant bit first, initial value and final
    // complement 0xFFFFFFFF, nothing reflected.
    static uint32_t Crc32Bzip2(const char *data, size_t size);
    static uint32_t Fingerprint(const QString &keyName);
    // "(UTC+08:00) <name>" for a bias of -480.
    static QString DisplayName(int32_t bias, const QString &keyName);

private:
    std::vector<TimeZoneItem> m_items;
};
