#include "KeyedBlock.h"

#include "platform/kernel/SharedBlock.h"
#include "platform/text/Utf16Field.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The blocks this process holds, one per key, until it ends; the last holder's exit removes a
// block.
struct HeldBlocks
{
    std::mutex lock;
    std::map<QString, std::unique_ptr<SharedBlock>> blocks;
};

HeldBlocks &Held()
{
    static HeldBlocks held;
    return held;
}

// The key's block, opened on first use. Null when it cannot be created or mapped, or when
// another program made a block of that name too small to hold the string.
SharedBlock *BlockOf(const QString &key)
{
    HeldBlocks &held = Held();
    auto found = held.blocks.find(key);
    if (found != held.blocks.end())
        return found->second.get();
    auto block = std::make_unique<SharedBlock>();
    if (!block->Open(KeyedBlock::BlockName(key), KeyedBlock::BlockSize)
        || block->Size() < KeyedBlock::BlockSize)
        return nullptr;
    return held.blocks.emplace(key, std::move(block)).first->second.get();
}

} // namespace

QString KeyedBlock::BlockName(const QString &key)
{
    return QStringLiteral("ORVANEGLOBALMEM_") + key;
}

QString KeyedBlock::Load(const QString &key)
{
    std::lock_guard<std::mutex> guard(Held().lock);
    const SharedBlock *block = BlockOf(key);
    return block ? ReadString(block->Data(), BlockSize) : QString();
}

int KeyedBlock::Save(const QString &key, const QString &value)
{
    if (value.size() > MaxLength)
        return 0;
    std::lock_guard<std::mutex> guard(Held().lock);
    SharedBlock *block = BlockOf(key);
    if (!block)
        return 0;
    WriteUtf16Field(block->Data(), BlockSize, value);
    return 1;
}

QString KeyedBlock::ReadString(const unsigned char *block, size_t size)
{
    return ReadUtf16Field(block, std::min(size, BlockSize));
}
