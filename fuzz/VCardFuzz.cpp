// The vCard reader over arbitrary bytes, in a single-byte and a double-byte code page.
#include "contacts/ContactsModule.h"
#include "contacts/VCardReader.h"
#include "platform/text/CodePage.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    SetUserLanguage(data[0] & 1 ? 2052 : 1033);
    CVCardReader reader;
    reader.Parse(
        QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1)));
    // Every property line is cut at 255 bytes, so no value can be longer.
    for (const QString *value : {&reader.m_sFirstName, &reader.m_sTitle, &reader.m_sEmail}) {
        if (value->size() > 255)
            __builtin_trap();
    }
    return 0;
}
