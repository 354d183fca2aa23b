#pragma once

// Targets whose input may be an enhanced metafile: the image layer hands those to LibreOffice
// when it finds "soffice" on PATH. A fuzz run starts no outside program (it would spend seconds
// on each such input, and fuzz LibreOffice rather than this code): PATH is emptied before the
// first input.

#include <cstdlib>

inline const bool kNoOutsidePrograms = [] { return setenv("PATH", "", 1) == 0; }();
