#pragma once

#include <QtGlobal>

// Writes all `size` bytes to the descriptor, going on after a short write or a signal. False
// with errno on failure (ENOSPC when the file takes no more bytes).
bool WriteAll(int fd, const char *data, qsizetype size);
