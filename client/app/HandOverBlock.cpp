#include "HandOverBlock.h"

#include "platform/kernel/SharedBlock.h"
#include "signatures/KeyedBlock.h"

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
    return KeyedBlock::ReadString(block.Data(), block.Size());
}
