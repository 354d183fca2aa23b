#pragma once

// "--help" as Linux programs answer it: the usage on standard output, exit status 0, and
// nothing started (no window, no file, no connection). Checked first in main, before the
// application object, so that it needs no display either.
class CProgramUsage
{
public:
    // True when the command line is "--help" alone; the usage has then been printed.
    static bool PrintWhenAsked(int argc, char **argv, const char *usage);
};
