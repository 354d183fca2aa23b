#pragma once

#include "viewer/controls/UrlOpener.h"

// The desktop's handler for the address; the fallback runs xdg-open with the address as its one
// argument (never through a shell, so that spaces and metacharacters stay part of it).
class CDesktopUrlOpener : public IUrlOpener
{
public:
    bool Open(const QString &url) override;
    bool OpenFallback(const QString &url) override;
};
