// INI reader and writer over arbitrary bytes. The first byte chooses a section, key and value
// from small sets that the seed files use; the rest is the file.
#include "platform/settings/IniDocument.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    IniDocument doc = IniDocument::fromBytes(bytes);

    // An untouched document is written back byte for byte (a UTF-16 file loses only an odd
    // trailing byte).
    const bool oddUtf16 = bytes.startsWith("\xFF\xFE") && bytes.size() % 2 == 1;
    if (!oddUtf16)
        Check(doc.toBytes() == bytes);

    static const char16_t *const sections[] = {u"Options", u"options", u" A ", u"", u"[x", u"Ü"};
    static const char16_t *const keys[] = {u"Name", u"name", u"k", u"a b", u"Ü", u"x]"};
    static const char16_t *const values[] = {u"v", u"  padded  ", u"\"quoted\"", u"'", u"", u"é中"};
    const uint8_t pick = data[0];
    const QStringView section(sections[pick % 6]);
    const QStringView key(keys[(pick / 6) % 6]);
    const QStringView value(values[(pick / 36) % 6]);

    for (const char16_t *s : sections)
        for (const char16_t *k : keys)
            doc.value(s, k);

    if (doc.setValue(section, key, value)) {
        QString expected = value.trimmed().toString();
        if (expected.size() >= 2 && (expected.front() == u'"' || expected.front() == u'\'')
            && expected.back() == expected.front())
            expected = expected.mid(1, expected.size() - 2);
        Check(doc.value(section, key) == expected);
        // The written file reads the same.
        const IniDocument again = IniDocument::fromBytes(doc.toBytes());
        Check(again.value(section, key) == expected);
        Check(doc.removeKey(section, key));
    }
    return 0;
}
