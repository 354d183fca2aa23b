#include "ProgramUsage.h"

#include <cstdio>
#include <cstring>

bool CProgramUsage::PrintWhenAsked(int argc, char **argv, const char *usage)
{
    // Only the word alone: a longer line is a file list or a path, read as such.
    if (argc != 2 || std::strcmp(argv[1], "--help") != 0)
        return false;
    std::fputs(usage, stdout);
    std::fflush(stdout);
    return true;
}
