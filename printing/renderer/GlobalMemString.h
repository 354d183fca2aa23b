#pragma once

#include "platform/kernel/SharedBlock.h"

#include <QString>

#include <memory>

// The string block that carries a print job's output path from the renderer to whoever
// watches the job: 8192 bytes, one UTF-16LE string of at most 4094 characters, zero-filled
// behind it. It lives in the printing user's private runtime folder (mode 0600), so no other
// account can read it or plant a path in it.
namespace GlobalMemString {

constexpr size_t BlockSize = 8192;
// Characters the block holds with its terminator.
constexpr int MaxUnits = int(BlockSize / 2);

// Creates (or opens) the block `name` holding `text`. Nothing for a text of 4095 characters
// or more. The caller keeps the block while the text is to be found.
std::unique_ptr<SharedBlock> Create(const QString &name, const QString &text);

// Reads the block `name` into `buffer` of `*size` units, terminator included. When the string
// does not fit, `*size` is set to the units needed and the result is false. A block without a
// terminator in its first MaxUnits units is refused (false, `*size` 0).
bool Load(const QString &name, char16_t *buffer, unsigned *size);
// The same, as a QString; false when the block is absent or unterminated.
bool Load(const QString &name, QString *text);

} // namespace GlobalMemString
