#pragma once

#include <QString>

// The per-user folder of the session's named objects (lock files, shared blocks, the window
// registry): $XDG_RUNTIME_DIR/orvane/, or /tmp/orvane-<uid>/ when the variable is unset.
// Created with mode 0700 on first use. Ends in '/'. Read anew on every call, so that tests can
// point XDG_RUNTIME_DIR at a folder of their own.
QString RuntimeFolder();
