#pragma once

#include <QByteArray>
#include <QString>

// The per-user folder of the session's named objects (lock files, shared blocks, the window
// registry): $XDG_RUNTIME_DIR/orvane/, or /tmp/orvane-<uid>/ when the variable is unset.
// Created with mode 0700 on first use. Ends in '/'. Read anew on every call, so that tests can
// point XDG_RUNTIME_DIR at a folder of their own.
QString RuntimeFolder();

// The file of the named object `name` in the runtime folder: the name with `suffix` appended,
// as a native path. Windows object names may hold any character but '\0'; here '/' and '%' and
// control characters are written as %XX so that every name stays one file of the folder.
// Empty when the name is empty or too long for a file name.
QByteArray KernelObjectPath(const QString &name, const char *suffix);
