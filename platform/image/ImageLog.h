#pragma once

#include <QString>

#include <functional>

// Where the image layer's diagnostics go: the warnings and errors of libtiff, which would
// otherwise be printed on stderr. The default hook drops them; the programs connect their log.
// The hook may be called from any thread that decodes or encodes pictures.
using ImageLogHook = std::function<void(const QString &line)>;
void SetImageLogHook(ImageLogHook hook);

// Passes one line to the hook (nothing when none is set).
void ImageLog(const QString &line);
