#pragma once

#include <QString>

#include <functional>
#include <vector>

class CFaxRecord;
class IExportDocument;

// What the export asks of the user interface.
class IFaxExportUi
{
public:
    virtual ~IFaxExportUi() = default;
    // The save dialog (filters "*.tif", "*.pdf", "*.png", "*.jpg", default extension "tif",
    // asks before overwriting). folder and fileName may be empty; an empty title is the
    // dialog's own. Returns the chosen path, empty when cancelled.
    virtual QString SaveFileName(const QString &folder,
                                 const QString &fileName,
                                 const QString &title)
        = 0;
    // A message box without caption.
    virtual void Message(const QString &text) = 0;
};

// Save As and Save to share of the fax lists: decrypted copies of the selected faxes as TIFF,
// PDF, PNG or JPEG. One fax goes to the chosen name; several go into a folder named after the
// chosen name (without its extension), each under its time-and-party name with the chosen
// extension. PDF is written through a temporary TIFF beside the target and the converter.
class CFaxExport
{
public:
    // tiff, pdf -> true when the PDF was written.
    using PdfConverter = std::function<bool(const QString &tiff, const QString &pdf)>;

    CFaxExport(IFaxExportUi &ui, IExportDocument &doc, PdfConverter toPdf);

    void SaveAs(const std::vector<CFaxRecord *> &selected);
    // shareFolder: where the server's fax share is mounted; a folder that does not exist
    // leaves the dialog in its own start folder.
    void SaveToShare(const std::vector<CFaxRecord *> &selected, const QString &shareFolder);

    // "YYYYMMDDhhmmss_From_<a>_To_<b>" from DATE_TIME: a sent fax (PHONE set) from SENDER to
    // PHONE; a received one from CID (SENDER when CID is empty) to RECEIVER. The parties come
    // from the server and the caller, so each is made safe as one file-name component.
    static QString TimeAndPartyName(const CFaxRecord &record);
    // The folder a fax share of the server is mounted on (GVfs's mount of
    // smb://<server>/FaxShare); the port of "host:port" is dropped.
    static QString ShareFolder(const QString &serverAddress);

    // Writes the document's pages to the target as its extension asks; PDF (any case) goes
    // through "<target without extension>_CvrtTemp.tif" and its ".ffd" sidecar, which are
    // removed afterwards. A failed conversion shows "CvrtTiff2Pdf Error".
    void WriteDocument(const QString &target);

private:
    void Run(const std::vector<CFaxRecord *> &selected, const QString &path);

    IFaxExportUi &m_ui;
    IExportDocument &m_doc;
    PdfConverter m_toPdf;
};
