#pragma once

#include "client/store/FaxHeader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The send parameters of the fax a viewer document holds: one FAX_HEADER and the recipient
// text (entries separated by ';', each a number or a name with the number in angle brackets).
// They lie beside the fax file as its sidecar "<fax path>.ffd": the 1024-byte header, then the
// recipient text in UTF-16LE without byte-order mark or terminator, to the end of the file. The
// client reads the same file when the viewer hands a fax over.
class CFaxSendParams
{
public:
    // The recipient box takes 40000 units; a longer text in a sidecar is cut (with some slack).
    static constexpr qsizetype MaxNoteUnits = 40960;

    static QString SidecarPath(const QString &faxPath) { return faxPath + QStringLiteral(".ffd"); }

    // Reads the sidecar of the fax: false when it does not exist or cannot be opened, and the
    // record is then all zero with an empty text.
    bool Load(const QString &faxPath);
    // The reading of a sidecar's bytes: a file shorter than the header leaves the rest of the
    // record zero; the text runs to its first zero unit (an odd last byte is ignored); a stored
    // quality of 0 reads as 1.
    void Parse(const QByteArray &bytes);
    // Normalises the record for `pageCount` pages and writes the sidecar in one step (a reader
    // never sees half of it). False when it cannot be written.
    bool Save(const QString &faxPath, int pageCount);
    // The bytes Save writes.
    QByteArray Serialize() const;

    // Rebuilds the record as a new outgoing fax of `pageCount` pages: status 3, quality 1 or 2
    // (anything else is 1), no dial total is 3, a retry time over 60 is 2; the texts, the
    // priority, the dates and the switches are kept; every other byte is zero. A text is taken
    // up to its terminator and never past its field, whatever the record held.
    static void Normalize(FAX_HEADER *header, int pageCount);
    // The defaults of a new fax from [SendFaxOptions] of the options file: DialTotal 3,
    // DialRetryTime 1, DisablePageHeader 0, DisableDialPrefix 0, TaskPriority 2, FaxQuality 2.
    // Touches no other field.
    static void LoadDefaults(FAX_HEADER *header, const QString &iniPath);
    // The same values without the options file, but quality 1: a fresh set of send options.
    static void FixedDefaults(FAX_HEADER *header);

    static int32_t Int(const FAX_HEADER &header, size_t offset);
    static void SetInt(FAX_HEADER *header, size_t offset, int32_t value);

    FAX_HEADER m_header;
    QString m_strNote;
};
