/*
 * Serves markup with pictures and texts by number; ids below 1 give an empty result.
 */
#include "viewer/controls/ProgramResources.h"

#include "viewer/controls/MarkupImageFile.h"

#include "platform/kernel/ProgramFolder.h"
#include "platform/ui/StringTable.h"

QImage CProgramResources::Image(int id)
{
    if (id <= 0)
        return QImage();
    return CMarkupImageFile::Load(InstallFolder() + QStringLiteral("res/") + QString::number(id)
                                  + QStringLiteral(".png"));
}

QString CProgramResources::String(int id)
{
    // Tested before the cast, which would turn a negative id into a large UINT.
    return id > 0 ? LoadString(UINT(id)) : QString();
}
