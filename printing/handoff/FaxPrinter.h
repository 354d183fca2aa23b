#pragma once

// The fax printer as every program of the print-to-fax path names it. CUPS refuses blanks in a
// queue name, so the queue is "Orvane_Printer" and "Orvane Printer" is its description, the
// name users see in print dialogs. Jobs are sent to the queue.
inline constexpr char FaxPrinterQueue[] = "Orvane_Printer";
inline constexpr char FaxPrinterName[] = "Orvane Printer";

// The auto-reset event the printer side sets when it has taken a print job.
inline constexpr char PrintDoneEventName[] = "ORVANE_CLN_PRINT_DONE";
// How long the print-through program waits for it per document.
inline constexpr unsigned PrintDoneWaitMs = 20000;
