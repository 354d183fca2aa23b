#pragma once

#include <QString>

// Starts the viewer program: `parameters` is one text ("<path> /view"), handed over whole as
// the viewer reads its command line. False when the program could not be started.
class IViewerLauncher
{
public:
    virtual ~IViewerLauncher() = default;
    virtual bool Launch(const QString &program, const QString &parameters) = 0;
};
