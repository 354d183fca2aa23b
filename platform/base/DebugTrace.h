#pragma once

#include <cstdio>
#include <cstdlib>

// Developer trace lines: what the programs print for their developers (entry marks, object
// addresses, transfer steps). They go to stderr, and only when ORVANE_TRACE is set in the
// environment: never to stdout, where a program's own output goes, and never by default.
// `text` is UTF-8 and carries its own line end.
inline void DebugTrace(const char *text)
{
    static const bool on = std::getenv("ORVANE_TRACE") != nullptr;
    if (on && text) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}
