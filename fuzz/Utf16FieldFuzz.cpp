// Fixed-field reader over arbitrary bytes: the first byte chooses the field size.
#include "platform/text/CrtInt.h"
#include "platform/text/Utf16Field.h"
#include "platform/text/WFormat.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t fieldSize = data[0] % (size);
    // A copy of exactly the field's size, so that a read past it is caught.
    std::vector<unsigned char> field(data + 1, data + 1 + fieldSize);
    const QString text = ReadUtf16Field(field.data(), field.size());
    if (static_cast<size_t>(text.size()) > field.size() / 2)
        __builtin_trap();
    CrtStrToUL(text, 16);
    CrtStrToL(text, 0);
    // The text as a format: arbitrary formats must never read past their arguments.
    wformatN(4096, text, 1, u"x");
    std::vector<unsigned char> out(field.size());
    WriteUtf16Field(out.data(), out.size(), text);
    return 0;
}
