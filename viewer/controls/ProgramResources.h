#pragma once

#include "viewer/controls/MarkupResources.h"

// The running program's resources: pictures are "res/<id>.png" in the install folder, texts
// come from the program's string table.
class CProgramResources : public IMarkupResources
{
public:
    QImage Image(int id) override;
    QString String(int id) override;
};
