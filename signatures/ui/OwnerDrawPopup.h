#pragma once

#include "platform/base/WinTypes.h"
#include "signatures/VessikExport.h"

#include <QMenu>

// The owner-drawn menu a CIconButton can carry: items with a command number and an optional
// image, sub-menus it creates and owns, drawn by COwnerDrawMenuStyle. Item images are taken
// with the bitmap background colour RGB(192, 192, 192) made transparent. Texts with a tab
// ("Open\tCtrl+O") have the part before the tab padded with spaces, in the menu font, until it
// is as wide as the widest item text plus one space, so that the accelerators line up.
class VESSIK_EXPORT COwnerDrawPopup : public QMenu
{
    Q_OBJECT

public:
    static constexpr QSize kDefaultImageSize{16, 15};
    static constexpr QRgb kBitmapBackground = 0xFFC0C0C0;

    explicit COwnerDrawPopup(QWidget *parent = nullptr);

    QAction *AppendItem(const QString &text, UINT command, const QImage &image = QImage());
    COwnerDrawPopup *AppendSubMenu(const QString &text);
    void AppendSeparator() { addSeparator(); }

    void SetImageSize(const QSize &size) { m_imageSize = size; }
    QSize ImageSize() const { return m_imageSize; }

    // The command number of an item (0 for none).
    static UINT Command(const QAction *action);
    // The item text as given (before the accelerator padding).
    static QString ItemText(const QAction *action);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void padAccelerators();

    QSize m_imageSize = kDefaultImageSize;
};
