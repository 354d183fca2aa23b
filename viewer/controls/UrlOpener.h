#pragma once

#include <QString>

// How an address link is opened: first by the desktop's handler, then, when that fails, by
// the fallback. Tests give their own.
class IUrlOpener
{
public:
    virtual ~IUrlOpener() = default;
    virtual bool Open(const QString &url) = 0;
    virtual bool OpenFallback(const QString &url) = 0;
};
