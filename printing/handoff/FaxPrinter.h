#pragma once

// The fax printer as every program of the print-to-fax path names it. CUPS refuses blanks in a
// queue name, so the queue is "Orvane_Printer" and "Orvane Printer" is its description, the
// name users see in print dialogs. Jobs are sent to the queue.
inline constexpr char FaxPrinterQueue[] = "Orvane_Printer";
inline constexpr char FaxPrinterName[] = "Orvane Printer";

// The print-through program's file name: the printer side looks for it among the user's processes.
inline constexpr char PrintThroughProgramName[] = "Pemrith";

// The auto-reset event the printer side sets when it has taken a print job.
inline constexpr char PrintDoneEventName[] = "ORVANE_CLN_PRINT_DONE";
// How long the print-through program waits for it per document.
inline constexpr unsigned PrintDoneWaitMs = 20000;

// What became of the last job the printer side took, for the print-through program: the file
// "ORVANE_CLN_PRINT_RESULT" in the printing user's runtime folder holds one of these numbers,
// written before the done event is set. The print-through program drops the file before each
// job and reads it once the event came.
inline constexpr char PrintResultFileName[] = "ORVANE_CLN_PRINT_RESULT";
enum class PrintResult : int {
    Done = 0,
    NoFolder = 1,    // no folder of the user's to work in
    NoPage = 2,      // the document gave no page (damaged, encrypted, empty)
    NotWritten = 3,  // the fax file could not be written
    BadPage = 4,     // a page cannot become a fax page
    RootRefused = 5, // jobs of root are not made into faxes
    Failed = 6,      // the job could not be read or rendered
    Password = 7,    // the document cannot be opened without its password
};
