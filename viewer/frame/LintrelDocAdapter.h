#pragma once

#include "viewer/frame/FrameDocument.h"

class CLintrelDoc;

// The viewer's document as the frame's logic sees it.
class CLintrelDocAdapter : public IFrameDocument
{
public:
    explicit CLintrelDocAdapter(CLintrelDoc &doc);

    int GetPageCount() const override;
    QString GetPathName() const override;
    QString GetTitle() const override;
    CFaxSendParams &SendParams() override;
    const CViewedFax &ViewedFax() const override;
    // Both save into the temporary folder under a new name (a fax lying there already keeps
    // its name): a reply, a forward or a fax to send never overwrites the fax it came from.
    bool Save() override;
    bool SaveAsNewTemp() override;
    bool AddImage(const QImage &image) override;
    bool AppendPrintedFile(const QString &path) override;
    bool HasAnnotations() const override;
    bool SaveCopyAs() override;
    void OnInsertSignature() override;
    void UpdateAllViews(LPARAM hint) override;

private:
    CLintrelDoc &m_doc;
    mutable CViewedFax m_viewed;
};
