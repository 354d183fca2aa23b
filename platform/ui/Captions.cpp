/*
 * Supplies three captions from the shared string table, with built-in English text as the fallback
 * for each.
 */
#include "Captions.h"

#include "platform/ui/StringTable.h"

namespace {

// Ids of the shared table (resources/strings/Shared/<lcid>.tsv).
constexpr UINT IdsDefaultCaption = 1;
constexpr UINT IdsMessageCaption = 2;
constexpr UINT IdsErrorCaption = 3;

QString sharedOr(UINT id, const char *english)
{
    const QString text = SharedString(id);
    // An empty result is taken as a missing entry, so the caller does not get a blank caption.
    return text.isEmpty() ? QString::fromLatin1(english) : text;
}

} // namespace

QString DefaultCaption()
{
    return sharedOr(IdsDefaultCaption, "Error");
}

QString MessageCaption()
{
    return sharedOr(IdsMessageCaption, "Orvane Message");
}

QString ErrorCaption()
{
    return sharedOr(IdsErrorCaption, "Orvane Error");
}
