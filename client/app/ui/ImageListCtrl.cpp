/*
 * Shows pictures with captions in icon mode and keeps a parallel list of their icons in the order
 * added.
 */
#include "client/app/ui/ImageListCtrl.h"

CImageListCtrl::CImageListCtrl(QWidget *parent)
    : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setObjectName(u"1075"_qs);
}

CImageListCtrl::~CImageListCtrl()
{
    Clear();
}

void CImageListCtrl::AddImage(const QIcon &icon, const QString &text)
{
    m_images.append(icon);
    addItem(new QListWidgetItem(icon, text));
}

void CImageListCtrl::Clear()
{
    // Read before clear(), after which the count is always 0.
    const bool hadItems = count() > 0;
    clear();
    if (hadItems)
        m_images.clear();
}

void CImageListCtrl::FitToParent()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}
