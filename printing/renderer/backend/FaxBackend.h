#pragma once

#include "platform/kernel/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <functional>

// The CUPS backend of the fax printer ("orvane:/ORV2"). CUPS runs it as
//   orvane job-id user title copies options [file]
// with the job on standard input when no file is given. It rasterises the job with Ghostscript
// at the fax resolution, hands the pages to the renderer (libBrantis), which writes the user's
// fax TIFF and opens it in the client's viewer, and then sets "ORVANE_CLN_PRINT_DONE" for the
// print-through program. Run without arguments it lists its device for lpinfo.
//
// CUPS runs a backend that only root may execute as root: the backend then takes on the
// printing user (groups, uid, home, runtime folder and graphical session) before it touches
// anything of the user's or loads the renderer, so the fax is the user's file in the user's
// folders and nothing the user could change runs as root. It works in a folder of the user's
// (the runtime folder, else ~/.cache/orvane), never in CUPS's temporary folder. Jobs of root are
// refused. The outcome goes to the print-through program (PrintResultFileName), and a fault of
// the document cancels its own job only.
namespace FaxBackend {

// CUPS's backend exit codes.
constexpr int Ok = 0;
constexpr int Failed = 1;
constexpr int Cancel = 5; // this job is given up; the queue goes on

// The device line lpinfo shows.
QString DeviceLine();

// Ghostscript's arguments to write each page of `input` as an 8-bit grey page
// "<folder>/page-NNNN.pgm" at 204 x 196 dpi.
QStringList GhostscriptArguments(const QString &input, const QString &folder);

// The pages Ghostscript wrote into `folder`, in order. Ghostscript exits 0 even when it wrote
// none (an encrypted or truncated PDF), so the pages are counted, not its exit code.
QStringList WrittenPages(const QString &folder);

// Waits at most `milliseconds` for Ghostscript (started with GhostscriptArguments into
// `folder`) to end, handing each page it has finished to `take` in order while it goes on with
// the next: a page is finished once the next one is begun or Ghostscript has ended. Each page
// is removed once taken, so that a long document never fills the user's folder. Returns
// WAIT_OBJECT_0 when Ghostscript ended (every page taken), WAIT_TIMEOUT or WAIT_FAILED.
DWORD TakePagesAsWritten(ChildProcess &gs,
                         const QString &folder,
                         DWORD milliseconds,
                         const std::function<void(const QString &page)> &take);

int Run(int argc, char **argv);

} // namespace FaxBackend
