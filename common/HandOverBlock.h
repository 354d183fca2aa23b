#pragma once

#include <QString>

#include <map>
#include <memory>

class SharedBlock;

// The viewer's hand-over blocks "ORVANEGLOBALMEM<n>" (n in signed decimal, no separator): 520
// bytes holding one UTF-16LE path, zero-filled behind it. Block 0 is the one a printing viewer
// fills for the draft it merges into; a viewer that hands a fax to the client uses its own
// window handle as n. The viewer writes, the client and a draft viewer read.
class CHandOverBlock
{
public:
    static constexpr size_t BlockSize = 520;
    // The longest path a block takes: one unit is always left for the terminator.
    static constexpr int MaxPathLength = 259;

    CHandOverBlock();
    ~CHandOverBlock();
    CHandOverBlock(const CHandOverBlock &) = delete;
    CHandOverBlock &operator=(const CHandOverBlock &) = delete;

    static QString BlockName(int number);
    // The block's string, read at once and let go; empty when nobody holds the block. Any
    // process may write the block, so the read stops at its end (260 units) with or without a
    // terminator.
    static QString Load(int number);

    // Zero-fills block `number` and writes the path. The block is created on first use and
    // held until Close, so that it outlives the write for as long as this writer lives: the
    // reader comes later, from another process. Every number gets a block of its own (a
    // printing viewer that fell back to sending writes block 0 and then its own). False for a
    // path longer than MaxPathLength (nothing is written) or a block that cannot be created or
    // mapped.
    bool Save(const QString &path, int number);
    // Lets go of every block written.
    void Close();

private:
    std::map<int, std::unique_ptr<SharedBlock>> m_blocks;
};
