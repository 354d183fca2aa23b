#pragma once

#include <QString>

#include <functional>

class CFaxRecord;

// The automatic export of a fax that was sent successfully ("AutoExportOptions").
struct SentFaxExportOptions
{
    bool on = false;
    QString path;
    int type = 0;            // 1: PDF, else TIFF
    bool userFolder = false; // a sub-folder per logged-in user
    int subFolder = 0;       // 1: per fax number, 2: per contact name
};

// The automatic print of a fax that was sent successfully ("AutoExportOptions").
struct SentFaxPrintOptions
{
    bool on = false;
    QString printerName; // the print system's queue name
    QString driverName;  // kept with the settings; the queue name alone chooses the printer
};

// Prints a plain TIFF file: path, printer name, driver name. A printer that cannot be opened
// prints nothing.
using SentFaxPrintFunction
    = std::function<void(const QString &path, const QString &printer, const QString &driver)>;

// Where the export of a sent fax goes: the folder (with the sub-folders of the options) and
// "YYYYMMDDhhmmss_From_<sender>_To_<phone>(<receiver>).tif" from the record's DATE_TIME.
// Every part taken from the fax or the address book is made safe as one file-name component:
// "/\:*?"<>|" and control characters become "_", and an empty, "." or ".." component becomes
// "_", so a receiver or contact name can never lead out of the export folder.
QString SentFaxExportName(const SentFaxExportOptions &options,
                          const CFaxRecord &record,
                          const QString &userName,
                          const QString &contactName);

// One file-name component as described above.
QString SafeNameComponent(const QString &text);
// A part of a file name (a party of the fax): the same, except that an empty part stays empty
// ("..._To_.tif" for a fax without a number).
QString SafeNamePart(const QString &text);

// Exports the fax: decrypts `faxPath` (with the key of its folder) into a TIFF beside the
// target, then converts it to PDF or moves it to the target; a failed conversion leaves
// "..._PdfErr.tif". Nothing happens when the folder cannot be made or the fax not read, nor
// (logged) when what it decrypts to is no TIFF.
// Returns the file written, empty for none.
QString ExportSentFax(const QString &target,
                      const QString &faxPath,
                      const QString &userName,
                      int type,
                      const std::function<bool(const QString &, const QString &)> &toPdf);

// Prints the fax: decrypts `faxPath` (with the key of its folder) into an owner-only temporary
// TIFF in the program's "Temp/" folder, hands it to `print` and removes it again, whatever the
// print made of it. Nothing is printed when the fax cannot be read or does not decrypt to a
// TIFF (a file of another key). True when `print` was called.
bool PrintSentFax(const SentFaxPrintOptions &options,
                  const QString &faxPath,
                  const QString &userName,
                  const QString &programFolder,
                  const SentFaxPrintFunction &print);
