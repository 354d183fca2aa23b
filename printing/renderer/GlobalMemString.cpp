/*
 * Carries one string between processes in a named shared block. The creating side writes each
 * UTF-16 unit low byte first into a zeroed block, and the loading side rebuilds the text up to the
 * first zero unit. The buffer form of Load reads through the QString form and adds the size check.
 */
#include "GlobalMemString.h"

#include <cstring>

namespace GlobalMemString {

std::unique_ptr<SharedBlock> Create(const QString &name, const QString &text)
{
    // MaxUnits is 4096, so the longest text taken has 4094 units: it fills bytes 0 to 8187, and
    // the zeroes behind it end the string.
    if (text.size() >= MaxUnits - 1)
        return nullptr;
    auto block = std::make_unique<SharedBlock>();
    if (!block->Open(name, BlockSize) || block->Size() < BlockSize)
        return nullptr;
    unsigned char *data = block->Data();
    // A block that already existed may hold a longer text; uncleared, its tail would follow the
    // new one.
    std::memset(data, 0, BlockSize);
    for (int i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        data[2 * i] = static_cast<unsigned char>(unit & 0xFF);
        data[2 * i + 1] = static_cast<unsigned char>(unit >> 8);
    }
    return block;
}

bool Load(const QString &name, QString *text)
{
    SharedBlock block;
    if (!block.Open(name, BlockSize, SharedBlock::OpenExisting))
        return false;
    // Bounded by the block as it is mapped, whatever its creator wrote into it: a string
    // without a terminator is refused, never read past the end.
    const size_t units = std::min(block.Size(), BlockSize) / 2;
    const unsigned char *data = block.Data();
    QString result;
    for (size_t i = 0; i < units && i < size_t(MaxUnits); ++i) {
        const char16_t unit = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
        if (unit == 0) {
            *text = result;
            return true;
        }
        result += QChar(unit);
    }
    return false;
}

bool Load(const QString &name, char16_t *buffer, unsigned *size)
{
    QString text;
    if (!size || !Load(name, &text)) {
        if (size)
            *size = 0;
        return false;
    }
    const unsigned needed = unsigned(text.size()) + 1;
    // A null buffer asks for the size: for "abc" it sets *size to 4 and returns false.
    if (!buffer || *size < needed) {
        *size = needed;
        return false;
    }
    std::memcpy(buffer, text.utf16(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
    *size = needed;
    return true;
}

} // namespace GlobalMemString
