// The print-merge list block as any process of the session may have left it: read, walked and
// rewritten with an entry added and one removed.
#include "viewer/core/PrintMergeList.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char block[CPrintMergeList::BlockSize] = {};
    std::memcpy(block, data, std::min(size, sizeof block));
    const QString text = CPrintMergeList::ReadText(block, sizeof block);
    if (text.size() > CPrintMergeList::MaxTextUnits)
        __builtin_trap();
    qsizetype consumed = 0;
    (void) CPrintMergeList::Entries(text, &consumed);
    if (consumed > text.size())
        __builtin_trap();

    const QString added = CPrintMergeList::WithWindowInFront(text, 0x7FFFFFFF);
    if (added.size() > CPrintMergeList::MaxTextUnits || !added.startsWith(u"2147483647|"_qs)
        || !added.endsWith(u'|'))
        __builtin_trap();
    const QString removed = CPrintMergeList::WithoutWindow(added, 0x7FFFFFFF);
    if ((u"|"_qs + removed).contains(u"|2147483647|"_qs))
        __builtin_trap();
    if (CPrintMergeList::WithWindowInFront(removed, 0x7FFFFFFF) != added)
        __builtin_trap();

    CPrintMergeList::WriteText(block, sizeof block, added);
    if (CPrintMergeList::ReadText(block, sizeof block) != added)
        __builtin_trap();
    return 0;
}
