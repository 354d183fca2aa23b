/*
 * Builds a raw fax record by writing numbers and UTF-16 text straight into its bytes at the
 * fields' offsets; the caller picks task id, status, phone and receiver, and the other values are
 * fixed or follow from the task id.
 */
#pragma once

#include "client/store/FaxHeader.h"
#include "platform/text/Utf16Field.h"

#include <cstdint>

// A record as the server sends it for the history and queue lists: sent by alice on
// 6 December 2026, with a remark.
inline FAX_HEADER ListRecord(uint32_t taskId,
                             int status,
                             const char16_t *phone = u"5550100",
                             const char16_t *receiver = u"Bob")
{
    FAX_HEADER r;
    WriteLE32(r.bytes + FaxHeaderField::TaskId, taskId);
    // Derived from the task id yet different from it, so reading one field for the other shows:
    // task 5 gives 0x0A1B2C05.
    WriteLE32(r.bytes + FaxHeaderField::Spare, 0x0A1B2C00 + taskId);
    WriteLE32(r.bytes + FaxHeaderField::ServerId, 0x1A2B3C4D);
    WriteLE32(r.bytes + FaxHeaderField::Status, uint32_t(status));
    WriteLE32(r.bytes + FaxHeaderField::Priority, 1);
    WriteLE32(r.bytes + FaxHeaderField::DialTotal, 3);
    WriteLE32(r.bytes + FaxHeaderField::SpendTime, 48);
    WriteLE32(r.bytes + 940, 14400);
    WriteUtf16Field(r.bytes + FaxHeaderField::Phone, FaxHeaderField::ShortText, phone);
    WriteUtf16Field(r.bytes + FaxHeaderField::Receiver, FaxHeaderField::ShortText, receiver);
    WriteUtf16Field(r.bytes + FaxHeaderField::Sender, FaxHeaderField::ShortText, u"alice");
    WriteUtf16Field(r.bytes + FaxHeaderField::Remark,
                    FaxHeaderField::RemarkText,
                    u"Quarterly report");
    const uint16_t when[8] = {2026, 12, 6, 11, 9, 30, 0, 0};
    // The words lie back to back, two bytes each: 12, at i = 1, goes to DateTime + 2.
    for (int i = 0; i < 8; ++i)
        WriteLE16(r.bytes + FaxHeaderField::DateTime + 2 * i, when[i]);
    return r;
}
