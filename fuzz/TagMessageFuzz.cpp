// Tagged messages: any text read for its values, and the builder's promise that a value it
// accepts reads back unchanged while one it refuses never forms a message. Input: one byte of
// tag length (letters are taken from the following bytes), then UTF-16LE text.
#include "client/session/TagMessage.h"
#include "platform/text/CaseFold.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t tagLength = 1 + data[0] % 12;
    if (size < 1 + tagLength)
        return 0;
    QString tag;
    for (size_t i = 0; i < tagLength; ++i)
        tag.append(QChar(char16_t('A' + data[1 + i] % 26)));
    QString text;
    for (size_t i = 1 + tagLength; i + 1 < size; i += 2)
        text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));

    CTagMessage::GetValue(text, tag);
    // Several tags found in one pass are where a plain search finds each alone.
    const QStringView tags[] = {tag, u"CID", u"CHECKED_ID", u"LINE"};
    CTagMessage::Element found[4];
    CTagMessage::FindElements(text, tags, found);
    for (int i = 0; i < 4; ++i) {
        const QString name = tags[i].toString();
        const qsizetype open = FindNoCase(text, u"<"_qs + name + u">"_qs);
        const qsizetype close = FindNoCase(text, u"</"_qs + name + u">"_qs);
        if (found[i].open != open || found[i].close != close)
            std::abort();
    }
    if (tag == QLatin1String("ACTION"))
        return 0;
    const std::optional<QString> built = CTagMessage(u"FUZZ").Add(tag, text).Text();
    if (built.has_value() != CTagMessage::IsSafeValue(text))
        std::abort();
    if (built && CTagMessage::GetValue(*built, tag) != text)
        std::abort();
    return 0;
}
