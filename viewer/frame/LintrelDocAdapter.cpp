/*
 * Forwards the frame's document calls to the viewer's document, which must outlive the adapter
 * because only a reference is held. Little is kept here apart from a copy of the viewed fax's
 * details.
 */
#include "LintrelDocAdapter.h"

#include "viewer/core/FaxPage.h"
#include "viewer/doc/LintrelDoc.h"

CLintrelDocAdapter::CLintrelDocAdapter(CLintrelDoc &doc)
    : m_doc(doc)
{}

int CLintrelDocAdapter::GetPageCount() const
{
    return m_doc.GetPageCount();
}

QString CLintrelDocAdapter::GetPathName() const
{
    return m_doc.GetPathName();
}

QString CLintrelDocAdapter::GetTitle() const
{
    return m_doc.GetTitle();
}

CFaxSendParams &CLintrelDocAdapter::SendParams()
{
    return m_doc.m_params;
}

// Copies the document's values afresh on each call and returns the same member, so a reference
// kept from an earlier call changes with the next one.
const CViewedFax &CLintrelDocAdapter::ViewedFax() const
{
    m_viewed.m_dwTaskId = DWORD(m_doc.m_nTaskId);
    m_viewed.m_dwServerId = m_doc.m_dwServerId;
    m_viewed.m_strBox = m_doc.m_strBoxName;
    m_viewed.m_strSenderName = m_doc.m_strSenderName;
    m_viewed.m_strSenderNumber = m_doc.m_strSenderNumber;
    return m_viewed;
}

bool CLintrelDocAdapter::Save()
{
    return m_doc.DoFileSave();
}

bool CLintrelDocAdapter::SaveAsNewTemp()
{
    return m_doc.DoFileSave();
}

bool CLintrelDocAdapter::AddImage(const QImage &image)
{
    return m_doc.AddImage(image);
}

bool CLintrelDocAdapter::AppendPrintedFile(const QString &path)
{
    return m_doc.AppendFaxFile(path);
}

void CLintrelDocAdapter::OnInsertSignature()
{
    m_doc.OnAddSign();
}

void CLintrelDocAdapter::UpdateAllViews(LPARAM hint)
{
    m_doc.UpdateAllViews(nullptr, int(hint));
}

// A modified document answers at once; otherwise the objects are counted. A page with its picture
// and one text has 2 objects, more than the 1 allowed, so the result is true.
bool CLintrelDocAdapter::HasAnnotations() const
{
    if (m_doc.IsModified())
        return true;
    for (int i = 0; i < m_doc.GetPageCount(); ++i) {
        const CFaxPage *page = m_doc.PageList().GetPage(i);
        // The page's own picture is its first object; what comes after it was placed.
        if (page && page->GetCount() > (page->GetImageObject() ? 1 : 0))
            return true;
    }
    return false;
}

bool CLintrelDocAdapter::SaveCopyAs()
{
    return m_doc.OnFaxSaveAs();
}
