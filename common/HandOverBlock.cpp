#include "HandOverBlock.h"

#include "platform/kernel/SharedBlock.h"
#include "platform/text/Utf16Field.h"

#include <algorithm>

CHandOverBlock::CHandOverBlock() = default;

CHandOverBlock::~CHandOverBlock() = default;

QString CHandOverBlock::BlockName(int number)
{
    return QStringLiteral("ORVANEGLOBALMEM%1").arg(number);
}

QString CHandOverBlock::Load(int number)
{
    // Opening an absent block would only create an empty one: read nothing instead.
    SharedBlock block;
    if (!block.Open(BlockName(number), BlockSize, SharedBlock::OpenExisting))
        return QString();
    return ReadUtf16Field(block.Data(), std::min(block.Size(), BlockSize));
}

bool CHandOverBlock::Save(const QString &path, int number)
{
    if (path.size() > MaxPathLength)
        return false;
    std::unique_ptr<SharedBlock> &block = m_blocks[number];
    if (!block) {
        auto opened = std::make_unique<SharedBlock>();
        // A block of this name that someone made smaller cannot take the path.
        if (!opened->Open(BlockName(number), BlockSize) || opened->Size() < BlockSize) {
            m_blocks.erase(number);
            return false;
        }
        block = std::move(opened);
    }
    WriteUtf16Field(block->Data(), BlockSize, path);
    return true;
}

void CHandOverBlock::Close()
{
    m_blocks.clear();
}
