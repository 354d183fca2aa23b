#pragma once

#include <QImage>
#include <QString>

// What markup takes from the program's own resources: pictures ("idres") and string-table
// texts ("<string idres=..>"). Tests give their own.
class IMarkupResources
{
public:
    virtual ~IMarkupResources() = default;
    // The program's picture with that id; a null image when there is none.
    virtual QImage Image(int id) = 0;
    // The program's text with that id; empty when there is none.
    virtual QString String(int id) = 0;
};
