#pragma once

#include <QString>

// The OCR of a fax opened in the in-client document: the document writes its pages as one
// TIFF for the engine, the OCR dialog recognises them, a wait window shows meanwhile.
class IFaxOcr
{
public:
    virtual ~IFaxOcr() = default;
    // The pages of the in-client document (all, or the first only) into a TIFF at the path;
    // false when nothing was written.
    virtual bool WriteOcrPages(const QString &path, bool firstPageOnly) = 0;
    virtual void ShowWait(const QString &text) = 0;
    virtual void HideWait() = 0;
    // Runs the OCR dialog modally on the image; the recognised text (empty when none).
    virtual QString RunOcrDialog(const QString &imagePath, bool silent, bool autoClose) = 0;
};
