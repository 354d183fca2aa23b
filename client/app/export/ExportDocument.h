#pragma once

#include <QImage>
#include <QString>

class CFaxRecord;

// The in-client fax document as export, printing and OCR reach it: a fax is opened in the
// client's fax frame, then its pages are written or drawn. The program implements it over its
// fax document; tests use a fake.
class IExportDocument
{
public:
    virtual ~IExportDocument() = default;
    // Opens the fax in the in-client frame (it becomes the document).
    virtual void OpenFax(CFaxRecord *record) = 0;
    // Pages of the document; 0 when there is none.
    virtual int PageCount() const = 0;
    // The page shown (from 0); 0 without a document.
    virtual int CurrentPage() const = 0;
    // Writes every page in the format of the path's extension: one TIFF (".tif"), or one
    // "<name>_P01.png"/".jpg" file per page. False when nothing could be written.
    virtual bool ExportPages(const QString &path) = 0;
    // A copy of the page (from 0) with its horizontal and vertical resolutions; false for a
    // page that is not there.
    virtual bool PageImage(int index, QImage *image, double *dpiX, double *dpiY) = 0;
};
