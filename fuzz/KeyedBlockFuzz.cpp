// The keyed block reader over bytes another process left in the block: the input is the block.
#include "signatures/KeyedBlock.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input's size, so that a read past it is caught.
    const std::vector<unsigned char> block(data, data + size);
    const QString text = KeyedBlock::ReadString(block.data(), block.size());
    const size_t bound = std::min<size_t>(block.size(), KeyedBlock::BlockSize) / 2;
    if (static_cast<size_t>(text.size()) > bound || text.contains(QChar(0)))
        __builtin_trap();
    return 0;
}
