#pragma once

#include "ClientContext.h"

#include "platform/base/WinTypes.h"

#include <QDateTime>
#include <QString>

// Services of the client application that the fax store, the connections and the signature
// code call: time-stamp names, the PDF converter, the keyed block's clearing, the command line.

// The current local time as 17 digits, "%04d%02d%02d%02d%02d%02d%03d": year, month, day, hour,
// minute, second and millisecond. The time used is stored in `date` when given.
QString MakeTimeStampName(QDateTime *date = nullptr);

// Two faxes stored into one folder in the same millisecond would get one name, and the second
// would replace the first. This reserves a name: it creates the empty file folder + stamp +
// suffix, which must not exist yet, moving the last three digits on while the name is taken
// (the first 14 digits always match `date`). The file is left open for writing in *held, under
// an exclusive lock (flock): the caller writes the fax into it and closes it once the fax is
// whole and its sidecar in place. Until then the clearing of unfinished faxes that a starting
// receive connection runs (CRecvFaxStore::RemoveLeftovers) leaves it alone. Returns the stamp,
// or an empty string (*held -1) when no file could be created (a missing folder, say).
QString MakeUniqueTimeStampName(const QString &folder,
                                const QString &suffix,
                                int *held,
                                QDateTime *date = nullptr);

// Takes the exclusive lock (flock) on a file just created to reserve a fax's name, waiting
// while a clearing pass of unfinished faxes holds it. Such a pass that came to the empty file
// before the lock was taken removes it under its own lock: false when the file is gone once
// the lock is ours, and the name is then to be given up. A file that cannot be locked at all
// (where the file system has no locks) is kept without the lock: true.
bool LockReservation(int fd);

// Flushes a folder's entries to the disk: a name just given to a fax file by a rename stays
// after a crash.
void SyncFolder(const QString &folder);

// The default time limit of a conversion.
constexpr DWORD ConvertTiffToPdfLimit = 20000;

// Converts a TIFF file to PDF with the install folder's "tools/tiff2pdf" (arguments "-o", pdf,
// tiff), waiting at most `limit` ms; a converter still running then is killed. TRUE only when
// the converter ended with exit code 0 and left a non-empty PDF. When the converter cannot be
// started and an owner window is given, a message box names it and the error.
BOOL ConvertTiffToPdf(const QString &tiff,
                      const QString &pdf,
                      HWND owner,
                      DWORD limit = ConvertTiffToPdfLimit);

// Zero-fills the keyed block of `key` (creating it when needed) and keeps holding it. 1 on
// success, 0 when the block cannot be created or mapped.
int ClearGlobalMemString(const QString &key);
