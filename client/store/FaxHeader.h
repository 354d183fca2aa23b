#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// The 1024-byte little-endian block that carries a fax record between the client, the server
// and the viewer, and that lies beside a fax file as its ".ffd" sidecar. It is read and written
// field by field (CFaxRecord::ToHeader/FromHeader), never as a memory image.
constexpr size_t FAX_HEADER_SIZE = 1024;

struct FAX_HEADER
{
    unsigned char bytes[FAX_HEADER_SIZE] = {};
};

// Byte offsets of the fields. Strings are UTF-16LE with a terminator inside the field; dates
// are SYSTEMTIMEs (year, month, day of week, day, hour, minute, second, milliseconds).
namespace FaxHeaderField {
constexpr size_t Flags = 0;
constexpr size_t TaskId = 4;
constexpr size_t Spare = 8;
constexpr size_t IsDel = 12;
constexpr size_t Id = 16;
constexpr size_t ServerId = 20;
constexpr size_t Status = 24;
constexpr size_t Priority = 28;
constexpr size_t Cid = 32;   // 64 bytes
constexpr size_t Phone = 96; // 64 bytes
constexpr size_t PageTotal = 160;
constexpr size_t PageSended = 164;
constexpr size_t DialTotal = 168;
constexpr size_t DialAlready = 172;
constexpr size_t DateTime = 176;     // 16 bytes
constexpr size_t DateTimePlan = 192; // 16 bytes
constexpr size_t Issue = 212;        // 128 bytes
constexpr size_t FileName = 340;     // 64 bytes
constexpr size_t Receiver = 404;     // 64 bytes
constexpr size_t Sender = 468;       // 64 bytes
constexpr size_t Reviewer = 532;     // 64 bytes
constexpr size_t Remark = 596;       // 256 bytes
constexpr size_t ServerStatus1 = 852;
constexpr size_t ServerStatus2 = 856;
constexpr size_t ServerStatus3 = 860;
constexpr size_t DateTimeStop = 864;
constexpr size_t TimeLimitStart = 880;
constexpr size_t TimeLimitEnd = 896;
constexpr size_t DialRetryTime = 912;
constexpr size_t FaxQuality = 916;
constexpr size_t SpendTime = 920;
constexpr size_t DisableSvrHeader = 924;
constexpr size_t TaskGroup = 928;
constexpr size_t DisableDialPrefix = 932;
constexpr size_t ShortText = 64;
constexpr size_t IssueText = 128;
constexpr size_t RemarkText = 256;
constexpr size_t SystemTime = 16;
} // namespace FaxHeaderField

// Shift the five dates of a header by the zone's base bias (minutes, UTC = local + bias),
// without daylight saving: the convention the server shares. A header that crosses the network
// carries UTC. Dates that are no valid date (all zero above all) stay as they are.
void HeaderTimesToUtc(FAX_HEADER *header);
void HeaderTimesToLocal(FAX_HEADER *header);
// The same with a given bias.
void HeaderTimesShift(FAX_HEADER *header, int minutes);

// The ".ffd" sidecar: the header, optionally followed by a note in UTF-16LE without
// terminator up to the end of the file. A shorter block is no sidecar; an odd last byte of the
// note is ignored.
bool ParseFaxSidecar(const QByteArray &bytes, FAX_HEADER *header, QString *note = nullptr);
QByteArray MakeFaxSidecar(const FAX_HEADER &header, const QString &note = QString());
bool ReadFaxSidecar(const QString &path, FAX_HEADER *header, QString *note = nullptr);
// Writes through a temporary file and a rename, so that a reader never sees half a sidecar.
bool WriteFaxSidecar(const QString &path, const FAX_HEADER &header, const QString &note = QString());
