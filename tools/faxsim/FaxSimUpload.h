#pragma once

#include "FaxSimSession.h"

#include <QByteArray>
#include <QString>

// The server's side of a paced upload: it announces nothing itself, asks for each block with
// "R" and takes min(bufSize, what is left) raw bytes until `length` bytes arrived. False when
// the connection ended first.
bool FaxSimReceivePaced(FaxSimSession &session, qint64 length, int bufSize, QByteArray *bytes);

// Stores bytes as name in the configured upload folder (nothing when none is configured).
void FaxSimStoreUpload(FaxSimSession &session, const QString &name, const QByteArray &bytes);

// Largest upload the simulator takes.
constexpr qint64 kFaxSimMaxUpload = 256LL * 1024 * 1024;
