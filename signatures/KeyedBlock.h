#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>

// Keyed string blocks: a named 520-byte shared block "ORVANEGLOBALMEM_<key>" holding one
// UTF-16LE string of at most 259 units followed by zeros. A value stored here outlives the
// process that wrote it for as long as some process of the session still holds the block (the
// client holds "VESSIK_SAVE_PSW" from its start to its exit).
//
// The signature library's dialog and the client program both use these operations. Every block
// a process touches stays held by it until it ends (one hold per key, not one per call).
// Neither operation takes a lock between processes: a write and a read each happen at once on
// the mapped block.
class KeyedBlock
{
public:
    static constexpr size_t BlockSize = 520;
    // The longest value: one unit is always left for the terminator.
    static constexpr int MaxLength = 259;

    // "ORVANEGLOBALMEM_" followed by the key.
    static QString BlockName(const QString &key);

    // The string of the key's block, created empty when nobody holds it; empty when the block
    // cannot be created or mapped.
    static QString Load(const QString &key);
    // Zero-fills the key's block and writes the value, creating the block when needed. 1 on
    // success; 0 when the value has more than MaxLength units (the block keeps its old string)
    // or the block cannot be created or mapped.
    static int Save(const QString &key, const QString &value);

    // The string of a block's bytes as another process left them: up to the first zero unit,
    // and never past the block's 520 bytes (260 units), terminated or not.
    static QString ReadString(const unsigned char *block, size_t size);
};
