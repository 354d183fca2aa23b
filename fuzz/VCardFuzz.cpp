// The vCard reader over arbitrary bytes, in a single-byte and a double-byte code page.
#include "contacts/VCardReader.h"
#include "platform/text/CodePage.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty input has no selector byte to read, and size - 1 would wrap and reach QByteArray as
    // -1, which makes it look for a NUL instead.
    if (size == 0)
        return 0;
    // The low bit of the first byte picks the language: 3 gives 2052, 2 gives 1033. It is set
    // before parsing and again for each input.
    SetUserLanguage(data[0] & 1 ? 2052 : 1033);
    const QByteArray text(reinterpret_cast<const char *>(data + 1),
                          static_cast<qsizetype>(size - 1));
    CVCardReader reader;
    const int cards = reader.Parse(text);
    if (cards < 0 || static_cast<size_t>(cards) != reader.m_cards.size())
        __builtin_trap();
    // Every contact holds something, and decoding never makes a value longer than the file.
    for (const CContactItem &c : reader.m_cards) {
        bool any = false;
        for (const QString *value : {&c.sFirstName,
                                     &c.sLastName,
                                     &c.sFormatName,
                                     &c.sTitle,
                                     &c.sEmail,
                                     &c.sMobileNum,
                                     &c.sFaxNumW,
                                     &c.sFaxNumH,
                                     &c.sFaxNumO,
                                     &c.sPhoneNumW,
                                     &c.sPhoneNumH,
                                     &c.sCompany,
                                     &c.sDepartment,
                                     &c.sRemark}) {
            // UTF-16 units are held against bytes: a double-byte character takes two bytes of the
            // file but gives one unit.
            if (value->size() > text.size())
                __builtin_trap();
            any = any || !value->isEmpty();
        }
        // Address and post code count only here, outside the length check; a contact with just a
        // post code passes.
        if (!any && c.sAddress.isEmpty() && c.sPostCode.isEmpty())
            __builtin_trap();
    }
    return 0;
}
