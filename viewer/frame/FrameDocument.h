#pragma once

#include "platform/base/WinTypes.h"

#include <QString>

class CFaxSendParams;
class QImage;

// The fax that the document was opened from, as the frame needs it for a reply: the task and
// server identifiers (0 when unknown), the box it belongs to ("public" for the shared box) and
// its sender.
struct CViewedFax
{
    DWORD m_dwTaskId = 0;
    DWORD m_dwServerId = 0;
    QString m_strBox;
    QString m_strSenderNumber;
    QString m_strSenderName;
};

// What the main frame needs of its document: the pages it counts, the file it saves and hands
// over, the send parameters the bars edit, and the pages that scanning and printing add.
class IFrameDocument
{
public:
    // Update hints of the views.
    static constexpr LPARAM HINT_ALL = 0;
    static constexpr LPARAM HINT_PAGE_ADDED = 1027;

    virtual ~IFrameDocument() = default;

    virtual int GetPageCount() const = 0;
    // The file the document is saved as (empty before the first save of a new fax).
    virtual QString GetPathName() const = 0;
    // The title the frame shows.
    virtual QString GetTitle() const = 0;
    virtual CFaxSendParams &SendParams() = 0;
    virtual const CViewedFax &ViewedFax() const = 0;
    // Saves the fax and its sidecar (a new fax gets a temporary name first).
    virtual bool Save() = 0;
    // Saves under a new temporary name: a reply or a forward must not overwrite the fax it
    // was made from.
    virtual bool SaveAsNewTemp() = 0;
    // A scanned picture as a new last page.
    virtual bool AddImage(const QImage &image) = 0;
    // The pages of a printed file appended, read before it returns.
    virtual bool AppendPrintedFile(const QString &path) = 0;
    // True when a page carries an object the user placed (a text, a date) or the user changed
    // a page (a signature stamped, a turn) since the fax was last saved.
    virtual bool HasAnnotations() const = 0;
    // The fax saved as a file the user picks; false when nothing was saved.
    virtual bool SaveCopyAs() = 0;
    // The document's insert-signature command.
    virtual void OnInsertSignature() = 0;
    virtual void UpdateAllViews(LPARAM hint) = 0;
};
