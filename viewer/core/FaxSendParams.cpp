/*
 * Moves a fax's send options between the sidecar file, the options file and one in-memory record.
 * Number fields are reached by byte offset through Int and SetInt, so the record keeps its file
 * layout throughout. Load hands the file's bytes to Parse, which changes little; the stricter
 * rules wait in Normalize, which Save applies just before writing. The two defaults functions
 * overwrite only their own six fields of a header the caller supplies.
 */
#include "FaxSendParams.h"

#include "common/IniFile.h"
#include "common/LogFile.h"
#include "platform/text/Utf16Field.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstring>

namespace F = FaxHeaderField;

// Reads four bytes as little-endian, whatever the host's byte order. The offset is not checked: it
// must leave four bytes inside the header.
int32_t CFaxSendParams::Int(const FAX_HEADER &header, size_t offset)
{
    return int32_t(ReadLE32(header.bytes + offset));
}

void CFaxSendParams::SetInt(FAX_HEADER *header, size_t offset, int32_t value)
{
    WriteLE32(header->bytes + offset, uint32_t(value));
}

bool CFaxSendParams::Load(const QString &faxPath)
{
    // Cleared before the open, so that a failed load cannot leave the previous fax's values
    // behind.
    m_header = FAX_HEADER();
    m_strNote.clear();
    QFile file(SidecarPath(faxPath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Read no more than a header and the longest text, however large the file is.
    Parse(file.read(qint64(FAX_HEADER_SIZE) + 2 * MaxNoteUnits));
    return true;
}

void CFaxSendParams::Parse(const QByteArray &bytes)
{
    m_header = FAX_HEADER();
    const size_t head = std::min(size_t(bytes.size()), FAX_HEADER_SIZE);
    std::memcpy(m_header.bytes, bytes.constData(), head);
    m_strNote.clear();
    if (size_t(bytes.size()) > FAX_HEADER_SIZE) {
        const size_t rest = std::min(size_t(bytes.size()) - FAX_HEADER_SIZE,
                                     size_t(2 * MaxNoteUnits));
        // Masking the low bit keeps whole UTF-16 units: 7 bytes after the header give 6, so three
        // units.
        m_strNote = ReadUtf16Field(reinterpret_cast<const unsigned char *>(bytes.constData())
                                       + FAX_HEADER_SIZE,
                                   rest & ~size_t(1));
    }
    if (Int(m_header, F::FaxQuality) == 0)
        SetInt(&m_header, F::FaxQuality, 1);
}

void CFaxSendParams::Normalize(FAX_HEADER *header, int pageCount)
{
    // The old record is copied first because the result goes back into the same header at the end.
    const FAX_HEADER old = *header;
    FAX_HEADER fresh;
    SetInt(&fresh, F::Status, 3);
    // Taken as unsigned, a negative quality matches neither 1 nor 2 and becomes 1.
    const uint32_t quality = uint32_t(Int(old, F::FaxQuality));
    SetInt(&fresh, F::FaxQuality, quality == 1 || quality == 2 ? int32_t(quality) : 1);

    const struct
    {
        size_t offset;
        size_t bytes;
    } texts[] = {{F::Phone, F::ShortText},
                 {F::Receiver, F::ShortText},
                 {F::Sender, F::ShortText},
                 {F::Reviewer, F::ShortText},
                 {F::Remark, F::RemarkText}};
    // Decoding and rewriting each text, instead of copying the field, drops whatever bytes
    // followed the terminator.
    for (const auto &text : texts) {
        WriteUtf16Field(fresh.bytes + text.offset,
                        text.bytes,
                        ReadUtf16Field(old.bytes + text.offset, text.bytes));
    }

    SetInt(&fresh, F::PageTotal, pageCount);
    const int32_t dialTotal = Int(old, F::DialTotal);
    SetInt(&fresh, F::DialTotal, dialTotal == 0 ? 3 : dialTotal);
    const int32_t retry = Int(old, F::DialRetryTime);
    // Only the upper bound is tested: 60 stays 60, 61 becomes 2, and zero or a negative value is
    // kept.
    SetInt(&fresh, F::DialRetryTime, retry > 60 ? 2 : retry);

    for (size_t offset : {F::Priority, F::DisableSvrHeader, F::TaskGroup, F::DisableDialPrefix})
        SetInt(&fresh, offset, Int(old, offset));
    for (size_t offset :
         {F::DateTime, F::DateTimePlan, F::DateTimeStop, F::TimeLimitStart, F::TimeLimitEnd})
        std::memcpy(fresh.bytes + offset, old.bytes + offset, F::SystemTime);
    *header = fresh;
}

QByteArray CFaxSendParams::Serialize() const
{
    // Passes the record on as it stands; Normalize is not run here.
    return MakeFaxSidecar(m_header, m_strNote);
}

bool CFaxSendParams::Save(const QString &faxPath, int pageCount)
{
    // Changes the member itself, so the record stays normalised even when the write then fails.
    Normalize(&m_header, pageCount);
    return WriteFaxSidecar(SidecarPath(faxPath), m_header, m_strNote);
}

void CFaxSendParams::LoadDefaults(FAX_HEADER *header, const QString &iniPath)
{
    CIniFile ini;
    ini.SetPathName(iniPath);
    const auto section = u"SendFaxOptions";
    SetInt(header, F::DialTotal, int32_t(ini.GetUInt(section, u"DialTotal", 3)));
    SetInt(header, F::DialRetryTime, int32_t(ini.GetUInt(section, u"DialRetryTime", 1)));
    SetInt(header, F::DisableSvrHeader, ini.GetBool(section, u"DisablePageHeader", FALSE));
    SetInt(header, F::DisableDialPrefix, ini.GetBool(section, u"DisableDialPrefix", FALSE));
    SetInt(header, F::Priority, int32_t(ini.GetUInt(section, u"TaskPriority", 2)));
    // Falls back to 2 when the key is absent, whereas FixedDefaults sets 1.
    SetInt(header, F::FaxQuality, int32_t(ini.GetUInt(section, u"FaxQuality", 2)));
    WriteLog(nullptr,
             u"[0x%08X] Lintrel LoadDefaultFaxParams FAX_QUALITY = %d\r\n",
             uint32_t(QCoreApplication::applicationPid()),
             Int(*header, F::FaxQuality));
}

void CFaxSendParams::FixedDefaults(FAX_HEADER *header)
{
    SetInt(header, F::DialTotal, 3);
    SetInt(header, F::DialRetryTime, 1);
    SetInt(header, F::DisableSvrHeader, 0);
    SetInt(header, F::DisableDialPrefix, 0);
    SetInt(header, F::Priority, 2);
    SetInt(header, F::FaxQuality, 1);
}
