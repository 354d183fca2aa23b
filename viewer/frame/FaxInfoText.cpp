/*
 * Turns the fields of a fax header into the display strings of the information bar. Each text is
 * read with its field's byte size as the limit, and sender and receiver are then joined with their
 * numbers.
 */
#include "FaxInfoText.h"

#include "platform/text/Utf16Field.h"

using namespace FaxHeaderField;

namespace {

QString Field(const FAX_HEADER &header, size_t offset, size_t bytes)
{
    return ReadUtf16Field(header.bytes + offset, bytes);
}

QString NameAndNumber(const QString &name, const QString &number)
{
    return number.isEmpty() ? name + u';'
                            : name + QStringLiteral(" <") + number + QStringLiteral(">;");
}

} // namespace

CFaxInfoText CFaxInfoText::FromHeader(const FAX_HEADER &header, const QString &recipientsOverride)
{
    CFaxInfoText text;
    text.m_strRemark = Field(header, Remark, RemarkText);
    text.m_strFrom = NameAndNumber(Field(header, Sender, ShortText), Field(header, Cid, ShortText));
    text.m_strTo = !recipientsOverride.isEmpty() ? recipientsOverride
                                                 : NameAndNumber(Field(header, Receiver, ShortText),
                                                                 Field(header, Phone, ShortText));
    // The 16-bit words follow the SYSTEMTIME layout, so the day of the week at t + 4 is skipped.
    // Words 2024, 3, 5, 9, 7, 2 give "2024-3-5 9:7:2".
    const unsigned char *t = header.bytes + DateTime;
    text.m_strTime = QStringLiteral("%1-%2-%3 %4:%5:%6")
                         .arg(ReadLE16(t))
                         .arg(ReadLE16(t + 2))
                         .arg(ReadLE16(t + 6))
                         .arg(ReadLE16(t + 8))
                         .arg(ReadLE16(t + 10))
                         .arg(ReadLE16(t + 12));
    return text;
}
