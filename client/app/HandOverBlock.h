#pragma once

#include <QString>

// The viewer's hand-over blocks "ORVANEGLOBALMEM<n>" (n in signed decimal, no separator): 520
// bytes holding one UTF-16LE path. Block 0 is the one a printing viewer fills; a viewer that
// hands a fax to the client uses its own window handle as n.
class CHandOverBlock
{
public:
    static constexpr size_t BlockSize = 520;

    static QString BlockName(int number);
    // The block's string, read at once and let go; empty when nobody holds the block. Any
    // process may write the block, so the read stops at its end (260 units) with or without a
    // terminator.
    static QString Load(int number);
};
